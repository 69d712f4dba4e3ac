/*
 * Converts between UTF-16 positions, in which text ranges are given, and the byte offsets of UTF-8
 * strings. Lengths and offsets are found by walking the string from its start, so each call takes
 * time in proportion to the text.
 */
#include "platform/ui/input/TextRange.h"

#include <algorithm>

namespace ui {

namespace {
// Length of the UTF-8 sequence starting with `c` and its UTF-16 length.
size_t seqLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    // A stray continuation or invalid byte counts as one, so the walks always move forward.
    return 1;
}
}  // namespace

long utf16Length(const std::string& s) {
    long n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = seqLength(static_cast<unsigned char>(s[i]));
        // Four-byte sequences lie beyond U+FFFF and need a surrogate pair in UTF-16.
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

size_t byteOffsetOfUtf16(const std::string& s, long offset) {
    long n = 0;
    size_t i = 0;
    // An offset inside a pair comes out after the whole character; one past the end gives the
    // string's size.
    while (i < s.size() && n < offset) {
        size_t len = seqLength(static_cast<unsigned char>(s[i]));
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return std::min(i, s.size());
}

std::string replaceRange(const std::string& text, TextRange range, const std::string& replacement) {
    size_t a = byteOffsetOfUtf16(text, range.location);
    size_t b = byteOffsetOfUtf16(text, range.location + range.length);
    // In "héllo" the range {1, 1} maps to bytes 1 to 3, so both bytes of "é" are replaced.
    return text.substr(0, a) + replacement + text.substr(b);
}

TextRange lastCharacterRange(const std::string& text) {
    if (text.empty()) return {0, 0};
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    // For "a" followed by an emoji the total is 3 units and the last character takes 2, giving {1,
    // 2}.
    long units = seqLength(static_cast<unsigned char>(text[i])) == 4 ? 2 : 1;
    return {utf16Length(text) - units, units};
}

}  // namespace ui
