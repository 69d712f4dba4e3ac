/*
 * Checks text measuring against itself and against painted pixels. Sizes are compared with one
 * another, such as a wrapped text with its single line, so no font metric is written into the
 * tests. The later tests lay a string out to learn its baseline or line count, draw the same
 * string into an image, and look for ink where the layout says it should be. Layouts work in
 * points and images in pixels, so positions are multiplied by the scale on the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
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
        // launch::async forces a separate thread; a deferred task would run on this one inside
        // get(). Waiting at once means the two threads do not measure at the same time.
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

    // The 0 leaves the number of lines open and the 4 is the spacing, so at the same width the
    // text must come out taller.
    ui::Size spaced = ui::textSize(text, font, {120, 10000}, ui::LineBreakMode::WordWrap, 0, 4);
    EXPECT_GT(spaced.height, wrapped.height);

    ui::Size two = ui::textSize(text, font, {120, 10000}, ui::LineBreakMode::TruncateTail, 2);
    // Half a point of tolerance allows for rounding in the line heights.
    EXPECT_NEAR(two.height, 2 * line.height, 0.5);

    // Only whole lines fit: with a line height of 20 the box is 70 tall and the text measures 60,
    // the half line being left out.
    ui::Size boxed = ui::textSize(text, font, {120, line.height * 3.5});
    EXPECT_NEAR(boxed.height, 3 * line.height, 0.5);

    ui::AttributedString attributed(text, ui::TextAttributes{font, std::nullopt, std::nullopt});
    // With a height of 0 it is the limit of one line that cuts the text, not the box.
    ui::TextLayout truncated(attributed, 120, 0, 1);
    EXPECT_EQ(truncated.lineCount(), 1);
    EXPECT_TRUE(truncated.isTruncated());
}

TEST_F(TextMeasurementTest, AttributedRunsChangeSizeAndCarryLinks) {
    ui::AttributedString s("hello @卡片 world", ui::TextAttributes{ui::Font::systemFont(12), std::nullopt, std::nullopt});
    // Taken before the run is enlarged, as the next call changes the same string.
    ui::Size plain = ui::boundingRect(s, {1000, 1000}).size;
    size_t at = s.string().find('@');
    // Offsets and lengths are UTF-8 bytes: the @ stands at 6 and the run is 1 + 3 + 3 = 7 bytes
    // long, so it covers 6 up to but not including 13.
    s.addAttributes(at, std::string("@卡片").size(), {ui::Font::systemFont(24), ui::Color::blue(), std::string("user:7")});
    ui::Size bigger = ui::boundingRect(s, {1000, 1000}).size;
    EXPECT_GT(bigger.width, plain.width);
    EXPECT_GT(bigger.height, plain.height);
    EXPECT_EQ(s.linkAt(at + 1), "user:7");
    EXPECT_FALSE(s.linkAt(0).has_value());

    ui::TextLayout layout(s, 1000);
    // Three points past the plain text falls inside the first glyph of the 24-point run, while the
    // point at x = 1 used below lies on the plain text.
    double linkX = ui::textSize("hello ", ui::Font::systemFont(12)).width + 3;
    EXPECT_EQ(layout.linkAtPoint({linkX, layout.size().height / 2}), "user:7");
    EXPECT_FALSE(layout.linkAtPoint({1, layout.size().height / 2}).has_value());
}

}  // namespace

// An underlined run is painted with a line under its glyphs in the run's colour; the rest of
// the text has none.
TEST_F(TextMeasurementTest, UnderlinedRunsPaintALineInTheirColour) {
    const ui::Font font = ui::Font::systemFont(16);
    const ui::Color red = ui::Color::rgb(200, 0, 0);
    ui::AttributedString s("hello example", ui::TextAttributes{font, ui::Color::black(), std::nullopt});
    const size_t at = s.string().find("example");
    // Only colour and underline are set, so the run keeps the string's font; the end position
    // measured below depends on that.
    ui::TextAttributes underlined;
    underlined.color = red;
    underlined.underline = true;
    s.addAttributes(at, std::string("example").size(), underlined);
    EXPECT_EQ(s.attributesAt(at).underline, true);
    EXPECT_FALSE(s.attributesAt(0).underline.has_value());

    const double startX = ui::textSize("hello ", font).width, endX = ui::textSize("hello example", font).width;
    // Needed only for the baseline, from which the search for the line starts.
    ui::TextLayout layout(s, 0);
    const double baseline = layout.firstBaseline();
    const int scale = 2;
    auto image = ui::Image::draw({200, 30}, scale, [&](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::whiteColor());
        g.fillRect(ui::Rect(0, 0, 200, 30));
        g.drawText(s, ui::Rect(0, 0, 200, 30));
    }, true);
    ASSERT_TRUE(image);
    // Writes the picture to the directory named by UI_SHOTS for looking at by eye; without the
    // variable nothing is written and the checks are the same.
    if (const char* dir = std::getenv("UI_SHOTS")) image->writePNG(std::string(dir) + "/underline.png");
    // The share of a pixel row between x0 and x1 (points) inked: the underline is red, the plain
    // text black, so both take the green out of the white page.
    auto inked = [&](int row, double x0, double x1) {
        int hits = 0, all = 0;
        // Two pixels are left off at each end, so a partly covered end cannot lower the share.
        // From 40.3 to 100.2 points at scale 2 this visits pixels 83 to 197, which is 115 of them.
        // An empty range gives 0.
        for (int x = static_cast<int>(std::ceil(x0 * scale)) + 2; x < static_cast<int>(x1 * scale) - 2; ++x, ++all)
            if (image->colorAt(x, row).g < 0.6) ++hits;
        return all ? double(hits) / all : 0.0;
    };
    bool linkLine = false, plainLine = false, redLine = false;
    // Starting at the baseline leaves out the body of the letters. Descenders such as that of the
    // p are still met, but they ink far less than nine tenths of a row.
    for (int row = static_cast<int>(baseline * scale); row < 30 * scale; ++row) {
        if (inked(row, startX, endX) > 0.9) {
            linkLine = true;
            ui::Color middle = image->colorAt(static_cast<int>((startX + endX) / 2 * scale), row);
            // The run's red is 200/255, about 0.78, with no blue, so it passes both limits while
            // black fails the first. One matching row is enough.
            redLine |= middle.r > 0.5 && middle.b < 0.4;
        }
        // Ends 4 points before the run, so the start of the underline is not taken for a line
        // under the plain text.
        plainLine |= inked(row, 0, startX - 4) > 0.9;
    }
    EXPECT_TRUE(linkLine);
    EXPECT_TRUE(redLine);
    EXPECT_FALSE(plainLine);
}

// A centred (or right-aligned) text cut with "…" in its height: the cut line starts where the
// lines of its paragraph above it start, as painted, in every alignment.
TEST_F(TextMeasurementTest, ACutLastLineStartsWhereItsParagraphDoes) {
    // Each character here takes 3 bytes, so 900 bytes are at least 300 characters, far more than
    // the box of 280 by 150 holds at this size.
    std::string text;
    while (text.size() < 900) text += "今天去了很远的地方，看到了很多很多的风景，想要分享给大家。";
    const ui::Font font = ui::Font::systemFont(17);
    const double width = 280, height = 150;
    for (auto alignment : {ui::TextAlignment::Left, ui::TextAlignment::Center, ui::TextAlignment::Right}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        ui::ParagraphStyle para;
        para.alignment = alignment;
        para.lineBreakMode = ui::LineBreakMode::TruncateTail;
        ui::AttributedString s(text, ui::TextAttributes{font, ui::Color::black(), std::nullopt}, para);
        // Must have the same width and height as the drawing below, since its line count and line
        // height are used to find the painted lines.
        ui::TextLayout layout(s, width, height);
        ASSERT_TRUE(layout.isTruncated());
        // At least three lines make the last, the one above it and the first three different
        // lines, so the comparisons below do not set a line against itself.
        ASSERT_GE(layout.lineCount(), 3);
        const int scale = 2;
        auto image = ui::Image::draw({width, height}, scale, [&](ui::GraphicsContext& g) {
            g.setFillColor(ui::Color::whiteColor());
            g.fillRect(ui::Rect(0, 0, width, height));
            g.drawText(s, ui::Rect(0, 0, width, height));
        }, true);
        ASSERT_TRUE(image);
        // Where each line's ink starts, in the band of rows it is drawn in.
        const double lineHeight = layout.size().height / layout.lineCount();
        auto inkStart = [&](int line) {
            int first = image->pixelWidth();
            for (int y = int(line * lineHeight * scale); y < int((line + 1) * lineHeight * scale); ++y)
                for (int x = 0; x < first; ++x)
                    if (image->colorAt(x, y).g < 0.5) first = x;
            return first / double(scale);
        };
        const int last = layout.lineCount() - 1;
        // One point is two pixels here, enough for the different side bearings of the first glyphs
        // but not for a cut line aligned by its own shorter width.
        EXPECT_NEAR(inkStart(last), inkStart(last - 1), 1.0);
        EXPECT_NEAR(inkStart(last - 1), inkStart(0), 1.0);
    }
}
