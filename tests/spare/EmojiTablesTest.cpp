/*
 * Checks the conversion from code point to UTF-8 text and the emoji tables built on the same
 * characters. The conversion is pinned first by fixed strings and bytes; the table tests then use
 * it as the reference for the getters and the selection list.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/spare/Emoji.h"
#include "app/spare/EmojiEmoticons.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct CodeCase {
    int code;
    std::string expected;
};

class EmojiWithCodeTest : public ::testing::TestWithParam<CodeCase> {};

// The accepted range is tested at both ends: 0x10000 is the first code point that needs four
// bytes, and 0x3FFFF is the last whose first byte is F0. 0xFFFF fits in three bytes and 0x40000
// would start with F1, so both give an empty string.
TEST_P(EmojiWithCodeTest, FourByteFormOrNothing) { EXPECT_EQ(Emoji::emojiWithCode(GetParam().code), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Codes, EmojiWithCodeTest,
                         ::testing::Values(CodeCase{0x1F600, "\xF0\x9F\x98\x80"}, CodeCase{0x1F44D, "👍"},
                                           CodeCase{0x10000, "\xF0\x90\x80\x80"}, CodeCase{0x3FFFF, "\xF0\xBF\xBF\xBF"},
                                           // no four-byte form: nothing rather than broken text
                                           CodeCase{0x41, ""}, CodeCase{0xFFFF, ""}, CodeCase{0x40000, ""},
                                           CodeCase{-1, ""}),
                         [](const auto& info) {
                             int code = info.param.code;
                             if (code < 0) return std::string("negative");
                             char name[16];
                             // Test names may not contain a minus sign, hence the separate name
                             // for negatives. Others are written in hex, so 0x1F600 becomes
                             // U_1F600; eight hex digits at most fit the buffer easily.
                             std::snprintf(name, sizeof name, "U_%X", static_cast<unsigned>(code));
                             return std::string(name);
                         });

TEST(EmojiTablesTest, BlockGettersAreTheCharactersOfTheirCodePoints) {
    EXPECT_EQ(Emoji::emojiWithCode(0x1F600), EmojiEmoticons::grinningFace());
    EXPECT_EQ(EmojiEmoticons::smilingFaceWithOpenMouthAndTightlyClosedEyes(), Emoji::emojiWithCode(0x1F606));
    EXPECT_EQ(EmojiEmoticons::catFaceWithWrySmile(), Emoji::emojiWithCode(0x1F63C));
    EXPECT_EQ(EmojiEmoticons::faceWithNoGoodGesture(), Emoji::emojiWithCode(0x1F645));
    EXPECT_EQ(EmojiEmoticons::personWithFoldedHands(), Emoji::emojiWithCode(0x1F64F));

    // 76 getters, one character each, in code-point order without U+1F641 to U+1F644.
    std::vector<std::pair<int, std::string>> block;
// Pairs each listed code with what its getter returns. The text argument is left unused, so the
// getter itself is tested. U+1F600 to U+1F64F spans 80 code points, and leaving out four gives 76.
#define XH_COLLECT(name, code, text) block.emplace_back(code, EmojiEmoticons::name());
    XH_EMOTICON_BLOCK(XH_COLLECT)
#undef XH_COLLECT
    ASSERT_EQ(block.size(), 76u);
    for (const auto& [code, text] : block) {
        EXPECT_EQ(text, Emoji::emojiWithCode(code)) << std::hex << code;
        EXPECT_EQ(text.size(), 4u);
        EXPECT_FALSE(code >= 0x1F641 && code <= 0x1F644) << std::hex << code;
    }
}

TEST(EmojiTablesTest, SelectionHas35EmojiAndAllEmojiCopiesIt) {
    auto all = EmojiEmoticons::allEmoticons();
    ASSERT_EQ(all.size(), 35u);
    // The first, last and seventeenth entries pin the order as well as the content.
    EXPECT_EQ(all.front(), Emoji::emojiWithCode(0x1F60A));
    EXPECT_EQ(all.back(), Emoji::emojiWithCode(0x1F44D));
    EXPECT_EQ(all[16], Emoji::emojiWithCode(0x1F385));
    EXPECT_EQ(Emoji::allEmoji(), all);

    // each call answers a new list
    auto mine = Emoji::allEmoji();
    mine.clear();
    EXPECT_EQ(Emoji::allEmoji().size(), 35u);
}

}  // namespace
