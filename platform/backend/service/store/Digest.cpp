#include "platform/backend/service/store/Digest.h"

#include <memory>

#include <openssl/evp.h>

namespace backend {

namespace {

// Fetched once: looked up by name on every digest, the algorithm cost more than the digest of
// a token. Fetched before its destructor is registered, so it goes before the library does.
const EVP_MD* sha256() {
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                                         &EVP_MD_free);
    return fetched ? fetched.get() : EVP_sha256();
}

}  // namespace

std::string sha256Hex(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), out, &length, sha256(), nullptr)) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(2 * size_t{length}, '\0');
    for (unsigned i = 0; i < length; ++i) {
        hex[2 * i] = kDigits[out[i] >> 4];
        hex[2 * i + 1] = kDigits[out[i] & 15];
    }
    return hex;
}

}  // namespace backend
