/*
 * Hashes a text up to its first zero byte; one starting with that byte still yields a digest, of
 * nothing.
 */
#include "app/chatkit/XHMD5.h"

#include <cctype>
#include <cstring>

#include "platform/foundation/Crypto.h"

std::optional<std::string> XHMD5Hash(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string hex = fnd::crypto::md5Hex(std::string(text.c_str(), std::strlen(text.c_str())));
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}
