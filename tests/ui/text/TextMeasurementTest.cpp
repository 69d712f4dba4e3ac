#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/ui/text/TextLayout.h"
#include "tests/support/TestEnvironment.h"

namespace {

class TextMeasurementTest : public testenv::Test {};

TEST_F(TextMeasurementTest, ChineseAndEmojiMeasureAlikeAcrossLayoutsAndThreads) {
    struct Case {
        const char* text;
        ui::Font font;
    } cases[] = {
        {"今天在同城看到一张很有意思的卡片", ui::Font::systemFont(15)},
        {"😀🎉👍", ui::Font::systemFont(17)},
        {"变身 😀 card 42", ui::Font::boldSystemFont(14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ui::Size first = ui::textSize(c.text, c.font);
        ui::Size second = ui::textSize(c.text, c.font);
        ui::Size other = std::async(std::launch::async, [&] { return ui::textSize(c.text, c.font); }).get();
        EXPECT_GT(first.width, 0);
        EXPECT_GT(first.height, 0);
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, other);
    }
    // Emoji come from the colour emoji font, not an empty box of zero width.
    EXPECT_GT(ui::textSize("😀😀", ui::Font::systemFont(17)).width, ui::textSize("😀", ui::Font::systemFont(17)).width);
    // Bold is a different face.
    EXPECT_NE(ui::textSize("卡片 card", ui::Font::systemFont(15)), ui::textSize("卡片 card", ui::Font::boldSystemFont(15)));
}

TEST_F(TextMeasurementTest, WrappingAddsLinesAndTruncationLimitsThem) {
    std::string text = "匿名的角色卡片社交网络，每个人都有一张编号的卡片和一个技能，可以在同城或全球动态里发布内容。";
    ui::Font font = ui::Font::systemFont(15);
    ui::Size line = ui::textSize(text, font);
    ui::Size wrapped = ui::textSize(text, font, {120, 10000});
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GT(wrapped.height, 2 * line.height);

    ui::Size spaced = ui::textSize(text, font, {120, 10000}, ui::LineBreakMode::WordWrap, 0, 4);
    EXPECT_GT(spaced.height, wrapped.height);

    ui::Size two = ui::textSize(text, font, {120, 10000}, ui::LineBreakMode::TruncateTail, 2);
    EXPECT_NEAR(two.height, 2 * line.height, 0.5);

    ui::Size boxed = ui::textSize(text, font, {120, line.height * 3.5});
    EXPECT_NEAR(boxed.height, 3 * line.height, 0.5);

    ui::AttributedString attributed(text, ui::TextAttributes{font, std::nullopt, std::nullopt});
    ui::TextLayout truncated(attributed, 120, 0, 1);
    EXPECT_EQ(truncated.lineCount(), 1);
    EXPECT_TRUE(truncated.isTruncated());
}

TEST_F(TextMeasurementTest, AttributedRunsChangeSizeAndCarryLinks) {
    ui::AttributedString s("hello @卡片 world", ui::TextAttributes{ui::Font::systemFont(12), std::nullopt, std::nullopt});
    ui::Size plain = ui::boundingRect(s, {1000, 1000}).size;
    size_t at = s.string().find('@');
    s.addAttributes(at, std::string("@卡片").size(), {ui::Font::systemFont(24), ui::Color::blue(), std::string("user:7")});
    ui::Size bigger = ui::boundingRect(s, {1000, 1000}).size;
    EXPECT_GT(bigger.width, plain.width);
    EXPECT_GT(bigger.height, plain.height);
    EXPECT_EQ(s.linkAt(at + 1), "user:7");
    EXPECT_FALSE(s.linkAt(0).has_value());

    ui::TextLayout layout(s, 1000);
    double linkX = ui::textSize("hello ", ui::Font::systemFont(12)).width + 3;
    EXPECT_EQ(layout.linkAtPoint({linkX, layout.size().height / 2}), "user:7");
    EXPECT_FALSE(layout.linkAtPoint({1, layout.size().height / 2}).has_value());
}

}  // namespace
