#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace fnd::crypto {

inline constexpr const char* kCryptoErrorDomain = "CryptoErrorDomain";
namespace crypto_error {
inline constexpr int64_t kKeyTooLong = 1;  // the key has more than 16 UTF-8 bytes
inline constexpr int64_t kBadInput = 2;    // ciphertext not a whole number of blocks, or bad padding
inline constexpr int64_t kLibrary = 3;     // the cipher library failed
}  // namespace crypto_error

using DataResult = std::pair<std::optional<Data>, MaybeError>;

// AES-128 in ECB mode with PKCS#7 padding. The key is at most 16 UTF-8 bytes, zero-padded to
// 16; a longer key is an error. Input that fills whole blocks gets one full block of padding.
DataResult aes128EcbEncrypt(const Data& plain, const std::string& key);
// Fails cleanly (an error, no data) on a wrong key, bad padding or a broken length.
DataResult aes128EcbDecrypt(const Data& cipher, const std::string& key);

// MD5 digest as 32 lower-case hex digits.
std::string md5Hex(const Data& bytes);
std::string md5Hex(const std::string& text);

// Cryptographically secure random bytes; nothing when the generator fails.
std::optional<Data> randomBytes(size_t count);
// A uniform integer in [low, high] (both included), without modulo bias; nothing when
// low > high or the generator fails.
std::optional<int64_t> randomInteger(int64_t low, int64_t high);

}  // namespace fnd::crypto
