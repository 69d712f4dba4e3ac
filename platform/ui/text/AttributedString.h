#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/graphics/Color.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextTypes.h"

namespace ui {

// Attributes of a run; unset ones fall back to the string's defaults.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<std::string> link;
    // A line under the run's glyphs, in the run's colour.
    std::optional<bool> underline = std::nullopt;
    bool operator==(const TextAttributes&) const = default;
};

struct ParagraphStyle {
    double lineSpacing = 0;  // extra points between lines
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    bool operator==(const ParagraphStyle&) const = default;
};

// UTF-8 text with attribute runs. Ranges are byte offsets into the UTF-8 text; they are
// clamped to the text and moved back to a character boundary.
class AttributedString {
public:
    struct Run {
        size_t start = 0, length = 0;
        TextAttributes attributes;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes defaults = {}, ParagraphStyle paragraph = {});

    const std::string& string() const { return text_; }
    size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // Later runs override earlier ones where they overlap.
    void addAttributes(size_t start, size_t length, const TextAttributes& attributes);
    void append(const std::string& text, const TextAttributes& attributes = {});
    void append(const AttributedString& other);

    const TextAttributes& defaults() const { return defaults_; }
    void setDefaults(const TextAttributes& a) { defaults_ = a; }
    const ParagraphStyle& paragraphStyle() const { return paragraph_; }
    void setParagraphStyle(const ParagraphStyle& p) { paragraph_ = p; }
    const std::vector<Run>& runs() const { return runs_; }

    // The attributes in force at a byte index (defaults merged with the runs over it).
    TextAttributes attributesAt(size_t index) const;
    std::optional<std::string> linkAt(size_t index) const { return attributesAt(index).link; }
    Font fontAt(size_t index) const;

private:
    size_t boundary(size_t index) const;
    std::string text_;
    TextAttributes defaults_;
    ParagraphStyle paragraph_;
    std::vector<Run> runs_;
};

}  // namespace ui
