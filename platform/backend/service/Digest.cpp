/*
 * Hashes a text with SHA-256 through OpenSSL and returns the digest as 64 lowercase hex
 * characters.
 */
#include "platform/backend/service/Digest.h"

#include <openssl/evp.h>

namespace backend {

std::string sha256Hex(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), out, &length, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        // High four bits first, so the byte 10 becomes "0a".
        hex.push_back(digits[out[i] >> 4]);
        hex.push_back(digits[out[i] & 15]);
    }
    return hex;
}

}  // namespace backend
