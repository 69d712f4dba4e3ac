#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/TextLayout.h"

namespace ui {

// The text layouts a thread made last, each for its text and limits. Labels measure and
// draw their text on every frame, and reused table cells show the same texts in turn; laying
// the text out is most of that cost, and the text rarely changes between frames. A layout is
// handed out again only for the very same text, attributes and limits, so what is drawn is
// what a fresh layout draws. Each thread has its own cache, as it has its own Pango context;
// the least recently used layout goes first.
class TextLayoutCache {
public:
    static constexpr size_t kKept = 64;

    static TextLayoutCache& forThisThread();

    // The layout of `text` within the limits (as TextLayout takes them), made when not kept.
    std::shared_ptr<const TextLayout> layoutFor(const AttributedString& text, double width, double maxHeight,
                                                int numberOfLines);
    // Layouts this thread made through the cache: what tests watch to see one reused.
    size_t madeCount() const { return made_; }
    void removeAll() { entries_.clear(); }

private:
    struct Entry {
        AttributedString text;
        double width = 0, maxHeight = 0;
        int numberOfLines = 0;
        std::shared_ptr<const TextLayout> layout;
    };
    std::vector<Entry> entries_;  // most recently used first
    size_t made_ = 0;
};

}  // namespace ui
