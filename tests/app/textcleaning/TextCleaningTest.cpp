/*
 * Runs the text-cleaning functions over tables of UTF-8 samples: first whether a text shows
 * anything at all, then what is left after controls, broken bytes and blank ends are taken away.
 * The two halves are tied together, since a text must count as blank exactly when cleaning it
 * yields no value. Each table row carries its own name, which becomes the name of the generated
 * test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/service/TextCleaning.h"

namespace {

struct BlankCase {
    const char* name;
    // A std::string rather than a char pointer, because a sample may contain a NUL. The NulAndBell
    // row passes its length of 2 for that reason; without it the text would end at once and only
    // repeat the Empty row.
    std::string text;
    bool blank;
};

class BlankTextTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankTextTest, CountsInvisibleAsEmpty) {
    // The explicit string_view picks that overload; the other argument types are called in
    // EveryFormOfTextIsAsked.
    EXPECT_EQ(tq::isBlankText(std::string_view(GetParam().text)), GetParam().blank);
    EXPECT_EQ(tq::cleanedText(GetParam().text, tq::LineBreaks::Keep).has_value(), !GetParam().blank);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BlankTextTest,
    ::testing::Values(BlankCase{"Empty", "", true}, BlankCase{"Spaces", "   ", true},
                      BlankCase{"Tabs", "\t\t", true}, BlankCase{"LineBreaks", "\n\r\n", true},
                      BlankCase{"FullWidthSpace", "\u3000", true},
                      BlankCase{"NoBreakSpace", "\u00A0", true},
                      BlankCase{"ZeroWidthSpace", "\u200B\u200B", true},
                      BlankCase{"JoinersAndMarks", "\u200C\u200D\u200E\u200F\u2060", true},
                      BlankCase{"ByteOrderMark", "\uFEFF", true},
                      BlankCase{"HangulFiller", "\u3164", true},
                      BlankCase{"NulAndBell", std::string("\0\a", 2), true},
                      BlankCase{"DelAndC1", "\x7F\u0085\u009B", true},
                      BlankCase{"BrokenBytes", "\xFF\xC0\x80", true},
                      BlankCase{"Mixed", " \t\u200B\u3000\x01", true},
                      BlankCase{"Letter", "a", false}, BlankCase{"Chinese", "你好", false},
                      BlankCase{"Emoji", "\U0001F600", false},
                      BlankCase{"LetterAmongInvisible", "\u200Bx\u200B", false}),
    [](const auto& info) { return std::string(info.param.name); });

// One call per argument type: optional, std::string, literal and null pointer. An empty optional
// and a null pointer must both count as blank.
TEST(BlankTextTest, EveryFormOfTextIsAsked) {
    EXPECT_TRUE(tq::isBlankText(std::optional<std::string>()));
    EXPECT_FALSE(tq::isBlankText(std::optional<std::string>("好")));
    const std::string blank = "\u200B\t", word = "好";
    EXPECT_TRUE(tq::isBlankText(blank));
    EXPECT_FALSE(tq::isBlankText(word));
    EXPECT_TRUE(tq::isBlankText("\u3000"));
    EXPECT_FALSE(tq::isBlankText("a"));
    // The cast gives the null pointer a definite type, so that the const char* form is the one
    // called.
    EXPECT_TRUE(tq::isBlankText(static_cast<const char*>(nullptr)));
}

struct CleanCase {
    const char* name;
    std::string text;
    tq::LineBreaks lineBreaks;
    // No value means that nothing visible was left, which the function reports instead of an empty
    // string.
    std::optional<std::string> cleaned;
};

class CleanedTextTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanedTextTest, StripsControlsAndTrims) {
    EXPECT_EQ(tq::cleanedText(GetParam().text, GetParam().lineBreaks), GetParam().cleaned);
}

// Only the control byte itself goes, not what follows it: in DropsC0 the ten bytes lose NUL, 0x01
// and ESC, and the printable "[31m" stays, giving "ab[31mc". Zero-width characters are trimmed at
// the ends but kept inside, or a joined emoji would fall apart. With Keep, CR LF and a lone CR
// each become one LF.
INSTANTIATE_TEST_SUITE_P(
    Texts, CleanedTextTest,
    ::testing::Values(
        CleanCase{"Plain", "今天天气不错", tq::LineBreaks::Keep, "今天天气不错"},
        CleanCase{"TrimsBothEnds", " \u3000\u200B你好\t\n", tq::LineBreaks::Keep, "你好"},
        CleanCase{"KeepsInnerSpaces", "a  b", tq::LineBreaks::Remove, "a  b"},
        CleanCase{"KeepsInnerLineBreak", "一\n二", tq::LineBreaks::Keep, "一\n二"},
        CleanCase{"OneBreakForCrLf", "一\r\n二\r三", tq::LineBreaks::Keep, "一\n二\n三"},
        CleanCase{"DropsLineBreaks", "一\r\n二\n三", tq::LineBreaks::Remove, "一二三"},
        CleanCase{"DropsC0", std::string("a\0b\x01\x1B[31mc", 10), tq::LineBreaks::Keep, "ab[31mc"},
        CleanCase{"DropsInnerTab", "a\tb", tq::LineBreaks::Keep, "ab"},
        CleanCase{"DropsDelAndC1", "a\x7F\u0080b\u009Fc", tq::LineBreaks::Keep, "abc"},
        CleanCase{"DropsBrokenBytes", "a\xFF\xED\xA0\x80\xE4\xBDz", tq::LineBreaks::Keep, "az"},
        CleanCase{"DropsOverlongSlash", "a\xC0\xAFz", tq::LineBreaks::Keep, "az"},
        CleanCase{"KeepsInnerZeroWidthJoiner", "\U0001F468\u200D\U0001F469", tq::LineBreaks::Keep,
                  "\U0001F468\u200D\U0001F469"},
        CleanCase{"OnlyControls", "\x01\x02\t", tq::LineBreaks::Remove, std::nullopt},
        CleanCase{"OnlyInvisible", "\u200B\uFEFF\u2060", tq::LineBreaks::Remove, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimmedTextTest, KeepsTheMiddleWhole) {
    EXPECT_EQ(tq::trimmedText("\u200B a\u3000b \u200B"), "a\u3000b");
    EXPECT_EQ(tq::trimmedText("\u200B"), "");
    // This function does not trim: the tab goes as a control, while the final line break survives
    // under Keep.
    EXPECT_EQ(tq::withoutControlCharacters("x\ty\n", tq::LineBreaks::Keep), "xy\n");
}

}  // namespace
