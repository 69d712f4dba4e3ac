/*
 * Makes ids, tokens, codes and salts from OpenSSL's random bytes, as hex or by mapping bytes onto
 * an alphabet.
 */
#include "platform/backend/service/Random.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace backend::random {

namespace {
std::vector<unsigned char> bytes(int count) {
    std::vector<unsigned char> out(static_cast<size_t>(count));
    // Throws instead of returning, as the zero-filled buffer would otherwise become a constant id
    // or token.
    if (RAND_bytes(out.data(), count) != 1) throw std::runtime_error("random generator failed");
    return out;
}

std::string hex(const std::vector<unsigned char>& data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (auto b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}
}  // namespace

std::string objectId() {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    // 248 = 62 × 4: rejecting bytes above it keeps every letter equally likely.
    while (out.size() < 10)
        for (auto b : bytes(16))
            if (b < 248 && out.size() < 10) out.push_back(alphabet[b % 62]);
    return out;
}

// The count is in bytes, so the default 24 gives 48 hex letters.
std::string token(int count) { return hex(bytes(count)); }

// 250 = 25 × 10: keeping bytes 250 to 255 would favour the digits 0 to 5. Built as text, so
// leading zeros stay.
std::string smsCode() {
    std::string out;
    while (out.size() < 6)
        for (auto b : bytes(8))
            if (b < 250 && out.size() < 6) out.push_back(static_cast<char>('0' + b % 10));
    return out;
}

std::string salt() { return hex(bytes(16)); }

}  // namespace backend::random
