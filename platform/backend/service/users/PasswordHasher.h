#pragma once

#include <string>

namespace backend {

// Salted PBKDF2-HMAC-SHA256 hashes; only the salt, the iteration count and the hash are kept.
struct PasswordHash {
    std::string salt;
    int iterations = 0;
    std::string hash;  // hex

    bool operator==(const PasswordHash&) const = default;
};

// A new password a request carries, hashed before the write that stores it: the derivation is
// slow on purpose, and every other write would wait for it under the write lock.
struct HashedPassword {
    std::string password;
    PasswordHash hash;
};

// A login's password checked before the write lock, against the hash the account had then.
struct CheckedPassword {
    std::string userId;
    std::string password;
    PasswordHash stored;
    bool matches = false;
};

class PasswordHasher {
public:
    static constexpr int kIterations = 20000;
    static PasswordHash hash(const std::string& password, int iterations = kIterations);
    // The hash made ahead when it was made for `password`, else a new one.
    static PasswordHash hashOrTake(const std::string& password, const HashedPassword* ahead);
    static bool verify(const std::string& password, const PasswordHash& stored);
    // What the check made ahead found, when it was made for this account, password and stored
    // hash; else a new check.
    static bool verifyOrTake(const std::string& userId, const std::string& password, const PasswordHash& stored,
                             const CheckedPassword* ahead);
};

}  // namespace backend
