/*
 * Turns bytes into base64 text and back, six bits to a digit. Decoding takes two steps:
 * decodedSize checks the whole text and gives the output length, then decodeInto fills memory of
 * that length; decode runs both on a vector of its own.
 */
#include "platform/foundation/Base64.h"

namespace fnd::base64 {

namespace {
const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks a character outside the alphabet, '=' among them: decodedSize rejects on it and
// decodeInto stops at it.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(n >> shift) & 63];
    }
    const size_t left = bytes.size() - i;
    if (left == 0) return out;
    // One or two bytes remain. Missing bits count as zero and '=' fills the group: "M" gives
    // "TQ==", "Ma" gives "TWE=".
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (left == 2) n |= uint32_t(bytes[i + 1]) << 8;
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += left == 2 ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
    return out;
}

std::optional<size_t> decodedSize(std::string_view text) {
    size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return std::nullopt;
    const size_t digits = text.size() - padding;
    for (size_t i = 0; i < digits; ++i)
        if (valueOf(text[i]) < 0) return std::nullopt;
    // Rounds down: "TWE=" has 3 digits, 18 bits, hence 2 bytes.
    return digits * 6 / 8;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text) {
    const auto size = decodedSize(text);
    if (!size) return std::nullopt;
    std::vector<uint8_t> out(*size);
    decodeInto(text, out.data());
    return out;
}

size_t decodeInto(std::string_view text, uint8_t* out) {
    // Old digits fall off the top, which loses nothing: at most 6 bits wait between two digits.
    uint32_t buffer = 0;
    int bits = 0;
    size_t written = 0;
    for (char c : text) {
        const int v = valueOf(c);
        if (v < 0) break;  // the padding
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[written++] = static_cast<uint8_t>((buffer >> bits) & 0xFF);
        }
    }
    return written;
}

}  // namespace fnd::base64
