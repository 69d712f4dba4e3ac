/*
 * Sorts the characters of UTF-8 text into visible and blank, and tests, strips, trims and cuts
 * text on that basis. Testing, stripping and trimming walk the text through nextCharacter(), which
 * advances the position on every call, so their loops end even on broken input. Cutting to a
 * length only looks for bytes that start a character. No state is kept between calls, and results
 * are new strings.
 */
#include "app/service/TextCleaning.h"

#include <cstdint>

namespace tq {

namespace {

// Lies above U+10FFFF, so no decoded character can equal it.
constexpr char32_t kBroken = 0xFFFFFFFF;

// One character from `text` at `pos` (advanced past it); `kBroken` for a byte that does not start
// a well-formed UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF included),
// in which case one byte is consumed.
char32_t nextCharacter(std::string_view text, size_t& pos) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and fail
    // the comparisons below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // therefore rejected as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kBroken;
    }
    // A sequence cut off by the end of the text gives up only its lead byte, so what follows is
    // read afresh: E4 41 yields one broken byte and then "A".
    if (pos + length > text.size()) {
        ++pos;
        return kBroken;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kBroken;
        }
        // Each continuation byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kBroken;
    }
    pos += length;
    return value;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isWhitespace(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters fonts draw as nothing: soft hyphen, joiners and marks, fillers, selectors, tags.
bool isInvisible(char32_t c) {
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Broken bytes count as blank, so text made only of them is blank too.
bool isBlankCharacter(char32_t c) { return c == kBroken || isControl(c) || isWhitespace(c) || isInvisible(c); }

}  // namespace

bool isBlankText(std::string_view text) {
    for (size_t pos = 0; pos < text.size();)
        if (!isBlankCharacter(nextCharacter(text, pos))) return false;
    return true;
}

bool isBlankText(const std::string& text) { return isBlankText(std::string_view(text)); }

bool isBlankText(const char* text) { return !text || isBlankText(std::string_view(text)); }

bool isBlankText(const std::optional<std::string>& text) { return !text || isBlankText(std::string_view(*text)); }

std::string withoutControlCharacters(std::string_view text, LineBreaks lineBreaks) {
    std::string kept;
    kept.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const char32_t c = nextCharacter(text, pos);
        if (c == kBroken) continue;
        // Must come before the isControl() test, which would drop both characters. "a\r\nb"
        // becomes "a\nb" with Keep and "ab" with Remove.
        if (c == '\r' || c == '\n') {
            if (lineBreaks == LineBreaks::Keep) kept += '\n';
            // "\r\n" is one break.
            if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
            continue;
        }
        if (isControl(c)) continue;
        // Copies the original bytes, so nothing has to be encoded again.
        kept.append(text.substr(start, pos - start));
    }
    return kept;
}

std::string trimmedText(std::string_view text) {
    // Starting at the text's size marks that nothing visible was found yet. Since end moves behind
    // each visible character, inner blanks survive: " a b " gives begin 1 and end 4, hence "a b".
    size_t begin = text.size();
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        if (isBlankCharacter(nextCharacter(text, pos))) continue;
        if (begin == text.size()) begin = start;
        end = pos;
    }
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> cleanedText(std::string_view text, LineBreaks lineBreaks) {
    // Line breaks kept by the first step still vanish at both ends, because trimming treats
    // control characters as blank.
    std::string cleaned = trimmedText(withoutControlCharacters(text, lineBreaks));
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

std::string firstCharacters(std::string_view text, size_t most) {
    // Counts code points, so a letter and a combining mark after it count as two. With most 2,
    // "abc" is cut when the third start byte is met; with most 0 the result is empty.
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every byte that does not continue a sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == most)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace tq
