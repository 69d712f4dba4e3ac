#pragma once

#include <string>

namespace backend {

// Salted PBKDF2-HMAC-SHA256 hashes; only the salt, the iteration count and the hash are kept.
struct PasswordHash {
    std::string salt;
    int iterations = 0;
    std::string hash;  // hex
};

class PasswordHasher {
public:
    static constexpr int kIterations = 20000;
    static PasswordHash hash(const std::string& password, int iterations = kIterations);
    static bool verify(const std::string& password, const PasswordHash& stored);
};

}  // namespace backend
