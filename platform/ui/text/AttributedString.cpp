/*
 * Keeps text and its attributes apart: the text is one byte string, and the attributes are a list
 * of runs in the order they were added. Nothing is merged on writing; attributesAt resolves
 * overlaps on reading, so the order of runs_ carries meaning.
 */
#include "platform/ui/text/AttributedString.h"

#include <algorithm>

namespace ui {

AttributedString::AttributedString(std::string text, TextAttributes defaults, ParagraphStyle paragraph)
    : text_(std::move(text)), defaults_(std::move(defaults)), paragraph_(paragraph) {}

size_t AttributedString::boundary(size_t index) const {
    index = std::min(index, text_.size());
    // Step back over UTF-8 continuation bytes.
    while (index > 0 && index < text_.size() && (static_cast<unsigned char>(text_[index]) & 0xC0) == 0x80) --index;
    // In a text starting with a two-byte character, index 1 becomes 0. The text's size is a valid
    // result, needed for range ends.
    return index;
}

void AttributedString::addAttributes(size_t start, size_t length, const TextAttributes& attributes) {
    size_t s = boundary(start);
    // Capping the length first lets a caller pass npos for "to the end" without the sum wrapping.
    size_t e = boundary(start + std::min(length, text_.size()));
    if (e <= s) return;
    runs_.push_back(Run{s, e - s, attributes});
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    size_t start = text_.size();
    text_ += text;
    if (attributes != TextAttributes{}) runs_.push_back(Run{start, text.size(), attributes});
}

void AttributedString::append(const AttributedString& other) {
    size_t start = text_.size();
    text_ += other.text_;
    // The other string's defaults become a run ahead of its own runs, so those still override
    // them.
    if (other.defaults_ != TextAttributes{} && other.defaults_ != defaults_)
        runs_.push_back(Run{start, other.text_.size(), other.defaults_});
    for (const auto& r : other.runs_) runs_.push_back(Run{start + r.start, r.length, r.attributes});
}

TextAttributes AttributedString::attributesAt(size_t index) const {
    TextAttributes out = defaults_;
    for (const auto& r : runs_) {
        if (index < r.start || index >= r.start + r.length) continue;
        // Fields are taken one by one, so a later run that sets just a colour leaves an earlier
        // font in force.
        if (r.attributes.font) out.font = r.attributes.font;
        if (r.attributes.color) out.color = r.attributes.color;
        if (r.attributes.link) out.link = r.attributes.link;
        if (r.attributes.underline) out.underline = r.attributes.underline;
    }
    return out;
}

Font AttributedString::fontAt(size_t index) const {
    auto a = attributesAt(index);
    return a.font ? *a.font : Font::systemFont(17);
}

}  // namespace ui
