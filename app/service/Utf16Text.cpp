/*
 * Converts UTF-16 bytes to UTF-8 and cuts text into pieces. Decoding settles the byte order first,
 * then reads unit by unit, joins surrogate pairs and appends each code point. One malformed unit
 * rejects the whole input, so a caller never gets partial text. Splitting is independent of this
 * and compares plain bytes.
 */
#include "app/service/Utf16Text.h"

#include <cstdint>

namespace tq {

namespace {

// Does not check its input; decodeUtf16() has already ruled out lone surrogates. 0x4F60 takes the
// three-byte branch and becomes E4 BD A0.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::optional<std::string> decodeUtf16(const fnd::Data& bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    // Without a byte-order mark the bytes are read as big-endian, so 00 41 is "A". A mark is
    // skipped and does not appear in the result.
    bool little = false;
    size_t i = 0;
    if (bytes.size() >= 2) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
            little = true;
            i = 2;
        } else if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            i = 2;
        }
    }
    auto unitAt = [&](size_t at) -> uint32_t {
        return little ? (uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8))
                      : ((uint32_t(bytes[at]) << 8) | uint32_t(bytes[at + 1]));
    };
    std::string out;
    out.reserve(bytes.size());
    while (i < bytes.size()) {
        uint32_t unit = unitAt(i);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // i already points past the high surrogate, so reaching the end here means its partner
            // is missing.
            if (i >= bytes.size()) return std::nullopt;
            uint32_t low = unitAt(i);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            i += 2;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::vector<std::string> splitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // find() matches an empty separator at the start position without advancing, so the loop below
    // would never end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            // The rest is added even when empty: "a\nb\n" cut at "\n" gives "a", "b" and an empty
            // piece, and empty text gives one empty piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

}  // namespace tq
