/*
 * Checks the AES-128-ECB, MD5 and random helpers against fixed answers, size rules and input they
 * must refuse. Encrypting and decrypting return a pair of optional result and optional error, of
 * which just one is filled. bytes() and hex() turn the readable literals of the tables into the
 * byte form that is passed in and compared.
 */
#include <set>

#include "platform/foundation/Crypto.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace crypto = fnd::crypto;
using CryptoTest = testenv::Test;

fnd::Data bytes(const std::string& s) { return fnd::Data(s.begin(), s.end()); }

// Reads two digits per byte, so "48dc" gives 0x48, 0xdc; an odd last digit is left out.
fnd::Data hex(const std::string& h) {
    fnd::Data out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Expected values made with `openssl enc -aes-128-ecb -K <key zero-padded to 32 hex> -nosalt`.
struct AesCase {
    std::string key;
    std::string plain;
    std::string cipherHex;
};

TEST_F(CryptoTest, AesKnownAnswers) {
    // ECB encrypts each block by itself, which shows in the two rows that begin with the same 16
    // plain bytes: their first 32 hex digits are equal and only the second block differs.
    const AesCase cases[] = {
        {"qzkeyabc", "hello", "48dcb4fc6bf89e24f2b51fd22d17978b"},  // short key, zero-padded
        {"qzkeyabc", "", "a4f0c08e08e1ca3bbdc15b16a7a017c8"},      // empty input: one padding block
        {"qzkeyabc", "0123456789abcdef",                            // a whole block: full padding block
         "4a801027ae77f2263e4093e48ab54465a4f0c08e08e1ca3bbdc15b16a7a017c8"},
        {"qzkeyabc", "0123456789abcdefg", "4a801027ae77f2263e4093e48ab5446556a1af0f73bd24f10c63ca7cbb8c8122"},
        {"0123456789ABCDEF", "暗号测试", "bba6f8ba44497809028598fb728424f8"},  // exactly 16 key bytes
        {"", "", "0143db63ee66b0cdff9f69917680151e"},                          // empty key: all zeros
        {"密钥", "abc", "0d50f81f3148e2d533468b131b69118d"},                   // UTF-8 key bytes
    };
    for (const auto& c : cases) {
        auto [cipher, err] = crypto::aes128EcbEncrypt(bytes(c.plain), c.key);
        ASSERT_TRUE(cipher) << c.plain;
        EXPECT_FALSE(err);
        EXPECT_EQ(*cipher, hex(c.cipherHex)) << c.key << " / " << c.plain;
        // Decrypting with the same key must also take the padding off again, so the exact plain
        // bytes come back.
        auto [plain, err2] = crypto::aes128EcbDecrypt(*cipher, c.key);
        ASSERT_TRUE(plain);
        EXPECT_EQ(*plain, bytes(c.plain));
    }
}

TEST_F(CryptoTest, PaddingAlwaysAddsUpToTheNextWholeBlock) {
    // The size is (in / 16 + 1) * 16: 15 gives 16, while 16 gives 32, because a full block still
    // gets padding.
    for (auto [in, out] : {std::pair{0, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}}) {
        auto cipher = crypto::aes128EcbEncrypt(fnd::Data(static_cast<size_t>(in), 'x'), "k").first;
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), static_cast<size_t>(out)) << in;
    }
}

TEST_F(CryptoTest, BadKeysAndBadCiphertextFailCleanly) {
    // 17 ASCII bytes, and 6 CJK characters (18 UTF-8 bytes): both too long.
    for (const std::string& key : {std::string("0123456789abcdefg"), std::string("密钥密钥密钥")}) {
        auto [out, err] = crypto::aes128EcbEncrypt(bytes("x"), key);
        EXPECT_FALSE(out);
        ASSERT_TRUE(err);
        EXPECT_EQ(err->code, crypto::crypto_error::kKeyTooLong);
        // Decryption holds to the same key limit, even though 16 bytes is a valid ciphertext
        // length.
        EXPECT_FALSE(crypto::aes128EcbDecrypt(fnd::Data(16, 0), key).first);
    }
    auto cipher = *crypto::aes128EcbEncrypt(bytes("a secret message"), "right").first;
    auto [wrong, wrongErr] = crypto::aes128EcbDecrypt(cipher, "wrong");
    // A wrong key almost always breaks the padding; if it happens not to, the text is not ours.
    if (wrong) {
        EXPECT_NE(*wrong, bytes("a secret message"));
    } else {
        EXPECT_TRUE(wrongErr);
    }

    // Lengths 0, 3 and 17 are not whole blocks and have to fail. The last two are whole blocks
    // whose padding may or may not come out valid, so either answer is accepted for them.
    const fnd::Data garbage[] = {{}, {1, 2, 3}, fnd::Data(17, 9), fnd::Data(16, 0), fnd::Data(48, 0xff)};
    int failures = 0;
    for (const auto& g : garbage) {
        auto [out, err] = crypto::aes128EcbDecrypt(g, "right");
        // A result and an error at once, or neither, would leave the caller without a clear
        // answer.
        EXPECT_NE(out.has_value(), err.has_value());
        failures += err ? 1 : 0;
    }
    EXPECT_GE(failures, 3);  // the three broken lengths at least
}

TEST_F(CryptoTest, Md5Vectors) {
    EXPECT_EQ(crypto::md5Hex(std::string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(crypto::md5Hex(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(crypto::md5Hex(bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(CryptoTest, RandomBytesAndIntegersStayInRange) {
    // Asking for no bytes succeeds with empty data.
    EXPECT_EQ(crypto::randomBytes(0)->size(), 0u);
    auto a = crypto::randomBytes(32);
    auto b = crypto::randomBytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);

    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        auto v = crypto::randomInteger(-3, 3);
        ASSERT_TRUE(v);
        EXPECT_GE(*v, -3);
        EXPECT_LE(*v, 3);
        seen.insert(*v);
    }
    // From -3 to 3 there are 7 values, both ends included; over 2000 draws, missing one of them is
    // practically impossible.
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(crypto::randomInteger(5, 5), 5);
    // Bounds in the wrong order yield nothing, while equal bounds yield that one number.
    EXPECT_FALSE(crypto::randomInteger(6, 5));
    // This range has 2^64 values, a count that wraps to 0 in 64 bits, so a plain max - min + 1
    // would not do.
    EXPECT_TRUE(crypto::randomInteger(INT64_MIN, INT64_MAX));
    // At the upper end, adding the random offset to the lower bound must not run past INT64_MAX.
    auto top = crypto::randomInteger(INT64_MAX - 1, INT64_MAX);
    ASSERT_TRUE(top);
    EXPECT_GE(*top, INT64_MAX - 1);
}

}  // namespace
