// Secrets and session tokens are kept and compared by digest: the digest must be SHA-256 exactly,
// whatever the text holds, or a stored secret would stop matching its own device.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/service/store/Digest.h"

namespace {

struct DigestCase {
    std::string text;
    const char* hex;
};

TEST(DigestTest, IsSha256AsLowerCaseHex) {
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(backend::sha256Hex(c.text), c.hex);
    }
}

TEST(DigestTest, TextsThatDifferByOneByteDiffer) {
    const std::string token = "r:0123456789abcdef0123456789abcdef";
    const auto digest = backend::sha256Hex(token);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(backend::sha256Hex(token), digest);
    for (size_t i = 0; i < token.size(); ++i) {
        std::string changed = token;
        changed[i] ^= 1;
        EXPECT_NE(backend::sha256Hex(changed), digest) << i;
    }
    EXPECT_NE(backend::sha256Hex(token + '\0'), digest);
    EXPECT_NE(backend::sha256Hex(token.substr(1)), digest);
}

}  // namespace
