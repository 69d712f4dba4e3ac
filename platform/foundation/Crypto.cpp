/*
 * Wraps OpenSSL for AES-128 encryption, MD5 digests and random numbers. Encrypting and decrypting
 * share run, which checks its arguments, sets up the cipher and returns either data or an error,
 * not both. The digest and random functions report failure by an empty result.
 */
#include "platform/foundation/Crypto.h"

#include <limits>
#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace fnd::crypto {

namespace {

constexpr size_t kBlock = 16;

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

Error cryptoError(int64_t code, const std::string& text) { return Error(code, kCryptoErrorDomain, text); }

DataResult run(const Data& input, const std::string& key, bool encrypt) {
    if (key.size() > kBlock) return {std::nullopt, cryptoError(crypto_error::kKeyTooLong, "key longer than 16 bytes")};
    // Padding adds 1 to 16 bytes, so even empty plain text encrypts to one block; empty or uneven
    // ciphertext cannot be decrypted.
    if (!encrypt && (input.empty() || input.size() % kBlock != 0))
        return {std::nullopt, cryptoError(crypto_error::kBadInput, "ciphertext is not whole blocks")};
    // Starts as zeros, which fill up a short key. The length check above keeps the copy inside the
    // array.
    unsigned char padded[kBlock] = {};
    std::copy(key.begin(), key.end(), padded);

    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, padded, nullptr, encrypt ? 1 : 0) != 1)
        return {std::nullopt, cryptoError(crypto_error::kLibrary, "cipher setup failed")};
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // Leaves room for the block that padding can add: 16 bytes in give 32 out, 5 give 16.
    Data out(input.size() + kBlock);
    int written = 0;
    int tail = 0;
    // The library counts in int; holding back one block lets written + tail fit too.
    if (input.size() > static_cast<size_t>(std::numeric_limits<int>::max() - static_cast<int>(kBlock)))
        return {std::nullopt, cryptoError(crypto_error::kBadInput, "input too large")};
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return {std::nullopt, cryptoError(crypto_error::kLibrary, "cipher failed")};
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        return {std::nullopt, cryptoError(crypto_error::kBadInput, encrypt ? "cipher failed" : "bad padding or wrong key")};
    out.resize(static_cast<size_t>(written + tail));
    return {std::move(out), std::nullopt};
}

}  // namespace

DataResult aes128EcbEncrypt(const Data& plain, const std::string& key) { return run(plain, key, true); }
DataResult aes128EcbDecrypt(const Data& cipher, const std::string& key) { return run(cipher, key, false); }

std::string md5Hex(const Data& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty string means failure; the digest of no bytes still has 32 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string md5Hex(const std::string& text) { return md5Hex(Data(text.begin(), text.end())); }

std::optional<Data> randomBytes(size_t count) {
    Data out(count);
    if (count > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) return std::nullopt;
    return out;
}

std::optional<int64_t> randomInteger(int64_t low, int64_t high) {
    if (low > high) return std::nullopt;
    // Subtracting as unsigned avoids signed overflow, since the distance can exceed int64_t: -5 to
    // 5 gives 10.
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);  // range size - 1
    // For the full 64-bit range span + 1 would wrap to 0 and the remainder below would divide by
    // zero. Here each draw is a valid result as it stands.
    if (span == std::numeric_limits<uint64_t>::max()) {
        uint64_t r;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1) return std::nullopt;
        return static_cast<int64_t>(r);
    }
    const uint64_t range = span + 1;
    // Accept only draws below the largest multiple of `range`, so every result is equally likely.
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % range;
    for (;;) {
        uint64_t r;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1) return std::nullopt;
        // With a range of 10, the top six 64-bit values lie at or above the limit and are drawn
        // again.
        if (r < limit) return static_cast<int64_t>(static_cast<uint64_t>(low) + r % range);
    }
}

}  // namespace fnd::crypto
