#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

// The text Pango is given, with at most kMostMarks combining characters after each base.
// Shaping one cluster costs the square of its length, so a base followed by tens of thousands
// of marks (drawn on top of each other, as a few would be) stalls the thread that lays it
// out. Marks past the limit are left out of the layout; offsets are mapped between the text
// and what was laid out, so attributes, hit tests and carets keep to the caller's text.
class ClusterCap {
public:
    // More marks than any script stacks on one letter; as many as a stream-safe text allows.
    static constexpr size_t kMostMarks = 30;

    explicit ClusterCap(const std::string& utf8);

    const std::string& text() const { return text_; }
    // Hands the laid-out text over (the offsets stay mapped).
    std::string takeText() { return std::move(text_); }
    bool changed() const { return !dropped_.empty(); }
    // Byte offset in the laid-out text of a byte offset of the caller's text (an offset inside
    // a dropped stretch maps to the end of what was kept before it).
    size_t toLayout(size_t source) const;
    // Byte offset in the caller's text of a byte offset of the laid-out text.
    size_t toSource(size_t layout) const;

private:
    struct Drop {
        size_t layout;  // where, in the laid-out text, bytes were left out
        size_t source;  // where the dropped bytes start in the caller's text
        size_t bytes;   // how many
    };
    std::string text_;
    size_t size_ = 0;  // of the laid-out text
    std::vector<Drop> dropped_;  // in text order
};

}  // namespace ui
