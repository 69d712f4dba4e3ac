/*
 * Turns passwords into salted hashes and checks them against stored ones. Hashing and checking
 * share derive(), so equal password, salt and iteration count give equal text; the OrTake variants
 * use a result computed earlier if its inputs still fit, and otherwise compute afresh.
 */
#include "platform/backend/service/users/PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <vector>

#include "platform/backend/service/store/Random.h"

namespace backend {

namespace {
std::string derive(const std::string& password, const std::string& salt, int iterations) {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof out, out) != 1)
        return {};
    // Two hex digits per byte, high half first: 0xa7 becomes "a7", so 32 bytes give 64 characters.
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : out) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}
}  // namespace

PasswordHash PasswordHasher::hash(const std::string& password, int iterations) {
    PasswordHash h;
    h.salt = random::salt();
    h.iterations = iterations;
    h.hash = derive(password, h.salt, iterations);
    return h;
}

PasswordHash PasswordHasher::hashOrTake(const std::string& password, const HashedPassword* ahead) {
    // An empty hash means the derivation failed ahead, so it is tried again here.
    if (ahead && ahead->password == password && !ahead->hash.hash.empty()) return ahead->hash;
    return hash(password);
}

bool PasswordHasher::verify(const std::string& password, const PasswordHash& stored) {
    if (stored.hash.empty() || stored.iterations <= 0) return false;
    auto candidate = derive(password, stored.salt, stored.iterations);
    // A failed derivation gives an empty candidate, which the size test refuses; equal sizes also
    // keep CRYPTO_memcmp within both buffers.
    return candidate.size() == stored.hash.size() &&
           CRYPTO_memcmp(candidate.data(), stored.hash.data(), candidate.size()) == 0;
}

bool PasswordHasher::verifyOrTake(const std::string& userId, const std::string& password, const PasswordHash& stored,
                                  const CheckedPassword* ahead) {
    // Comparing the whole stored hash drops a result made before the password changed.
    if (ahead && ahead->userId == userId && ahead->password == password && ahead->stored == stored) return ahead->matches;
    return verify(password, stored);
}

}  // namespace backend
