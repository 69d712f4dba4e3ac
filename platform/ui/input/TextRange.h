#pragma once

#include <string>

namespace ui {

// A range in UTF-16 code units, as text delegates count (an emoji is two).
struct TextRange {
    long location = 0;
    long length = 0;
    bool operator==(const TextRange&) const = default;
};

long utf16Length(const std::string& utf8);
// Byte offset in `utf8` of the UTF-16 offset (clamped to the text).
size_t byteOffsetOfUtf16(const std::string& utf8, long utf16Offset);
// Replaces a UTF-16 range of `text` by `replacement`.
std::string replaceRange(const std::string& text, TextRange range, const std::string& replacement);
// The range of the last character (empty at the start).
TextRange lastCharacterRange(const std::string& text);

}  // namespace ui
