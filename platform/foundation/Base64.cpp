#include "platform/foundation/Base64.h"

namespace fnd::base64 {

namespace {
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::optional<size_t> decodedSize(std::string_view text) {
    size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return std::nullopt;
    const size_t digits = text.size() - padding;
    for (size_t i = 0; i < digits; ++i)
        if (valueOf(text[i]) < 0) return std::nullopt;
    return digits * 6 / 8;
}

size_t decodeInto(std::string_view text, uint8_t* out) {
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
