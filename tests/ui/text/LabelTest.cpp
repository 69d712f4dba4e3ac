/*
 * Measures labels and renders them to images, then judges the result by size, by the number of
 * pixels of a given colour, or by the first and last column holding ink. Exact glyph shapes are
 * not compared, so the thresholds leave room for antialiasing and font differences. Where ink is
 * found by its alpha, the views must have no background, because a filled one would count as ink.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Color;
using ui::Rect;

// Outlined text: the outline first, then the fill over it.
class OutlinedLabel : public ui::Label {
public:
    using ui::Label::Label;
    // Drawn first and partly covered by the fill: a stroke 3 wide is centred on the glyph's edge,
    // so about 1.5 stays visible outside it.
    Color outline = Color::blue();
    Color fill = Color::red();
    void drawTextInRect(ui::GraphicsContext& g, Rect rect) override {
        g.setLineWidth(3);
        g.setLineJoin(ui::LineJoin::Round);
        g.setTextDrawingMode(ui::TextDrawingMode::Stroke);
        // The base method draws in the label's own text colour, so the colour has to be switched
        // before each pass. After a paint the label is left with the fill colour and the context
        // in fill mode.
        setTextColor(outline);
        Label::drawTextInRect(g, rect);
        g.setTextDrawingMode(ui::TextDrawingMode::Fill);
        setTextColor(fill);
        Label::drawTextInRect(g, rect);
    }
};

// Counts device pixels, not points, so the same drawing at scale 2 gives about four times the
// count at scale 1. The image must not be null.
int countPixels(const ui::ImagePtr& image, const std::function<bool(Color)>& match) {
    int n = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x) n += match(image->colorAt(x, y)) ? 1 : 0;
    return n;
}

class LabelTest : public testenv::Test {};

TEST_F(LabelTest, SizeToFitFollowsLinesAndWidth) {
    const std::string text = "同城的卡片今天都在讨论这一条动态，你觉得呢？欢迎留言";
    auto label = std::make_shared<ui::Label>(Rect(0, 0, 100, 20));
    label->setFont(ui::Font::systemFont(14));
    label->setText(text);
    ui::Size single = ui::textSize(text, ui::Font::systemFont(14));
    // A one-line label ignores the offered width of 100: it reports the full unwrapped size,
    // rounded up to whole points.
    EXPECT_EQ(label->sizeThatFits({100, 1000}), (ui::Size{std::ceil(single.width), std::ceil(single.height)}));

    label->setNumberOfLines(0);
    ui::Size wrapped = label->sizeThatFits({100, 1000});
    EXPECT_LE(wrapped.width, 100);
    // Rounding the line height down leaves some slack: with a line of 19.6 the wrapped text must
    // reach 57, not 58.8.
    EXPECT_GE(wrapped.height, 3 * std::floor(single.height));

    label->setNumberOfLines(2);
    // The total is rounded once, not each line: two lines of 19.3 give 39, where rounding each
    // first would give 40.
    EXPECT_EQ(label->sizeThatFits({100, 1000}).height, std::ceil(2 * single.height));

    // Fits to the current width of 100 and still limits the text to two lines, as the comparison
    // with the same width shows.
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, label->sizeThatFits({100, 1000}));

    label->setText("");
    EXPECT_EQ(label->sizeThatFits({100, 1000}), (ui::Size{0, 0}));
}

TEST_F(LabelTest, OverriddenDrawTextStrokesThenFillsAndShadowsShow) {
    auto label = std::make_shared<OutlinedLabel>(Rect(0, 0, 120, 40));
    label->setText("变身 AB");
    label->setFont(ui::Font::boldSystemFont(28));
    auto painted = ui::Renderer::render(*label);
    // Asking for an alpha above 0.9 skips the soft edges of the glyphs, and the limits on the
    // other channel keep a pixel from being counted as both colours.
    int blue = countPixels(painted, [](Color c) { return c.a > 0.9 && c.b > 0.9 && c.r < 0.1; });
    int red = countPixels(painted, [](Color c) { return c.a > 0.9 && c.r > 0.9 && c.b < 0.1; });
    EXPECT_GT(blue, 200);
    EXPECT_GT(red, 200);

    auto shadowed = std::make_shared<ui::Label>(Rect(0, 0, 120, 40));
    shadowed->setText("AB");
    shadowed->setFont(ui::Font::boldSystemFont(28));
    shadowed->setTextColor(Color::whiteColor());
    shadowed->setShadowColor(Color::black());
    shadowed->setShadowOffset({3, 3});
    auto withShadow = ui::Renderer::render(*shadowed);
    // There is no background, so opaque dark pixels can only come from the part of the shadow that
    // the white glyphs leave uncovered.
    EXPECT_GT(countPixels(withShadow, [](Color c) { return c.a > 0.9 && c.r < 0.1; }), 100);
    EXPECT_GT(countPixels(withShadow, [](Color c) { return c.a > 0.9 && c.r > 0.9; }), 100);
}

TEST_F(LabelTest, AlignmentMovesTheTextAndTruncationKeepsItInside) {
    struct Ink {
        int first, last;
    };
    // Scans column by column and leaves a column at its first inked pixel, so first keeps the
    // leftmost such column and last ends at the rightmost. Both stay -1 when nothing is inked.
    auto inkColumns = [](const ui::ImagePtr& image) {
        int first = -1, last = -1;
        for (int x = 0; x < image->pixelWidth(); ++x)
            for (int y = 0; y < image->pixelHeight(); ++y)
                if (image->colorAt(x, y).a > 0.5) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return Ink{first, last};
    };
    auto label = std::make_shared<ui::Label>(Rect(0, 0, 200, 30));
    label->setText("卡片");
    auto left = inkColumns(ui::Renderer::render(*label));
    label->setTextAlignment(ui::TextAlignment::Right);
    auto right = inkColumns(ui::Renderer::render(*label));
    EXPECT_LT(left.first, 10);
    // Columns are in pixels: the label is 200 points wide, so passing 390 needs a default render
    // scale of about 2.
    EXPECT_GT(right.last, 390);

    label->setText(std::string(200, 'x'));
    label->setTextAlignment(ui::TextAlignment::Left);
    auto truncated = inkColumns(ui::Renderer::render(*label));
    EXPECT_LT(truncated.last, 400);

    // A label given no width (a row left it no room) paints nothing, rather than the whole
    // text over its neighbours.
    auto row = std::make_shared<ui::View>(Rect(0, 0, 200, 30));
    auto squeezed = std::make_shared<ui::Label>(Rect(20, 0, 0, 30));
    // The leading U+202E forces right-to-left order, so stray text might run to either side; the
    // scan therefore covers the whole row and not just the label's place.
    squeezed->setText("\u202e很长的名字很长的名字");
    row->addSubview(squeezed);
    EXPECT_EQ(inkColumns(ui::Renderer::render(*row)).first, -1);
}

}  // namespace

namespace {

// Digits have emoji forms; they must still come from the text font, drawn in the label's
// colour, not as grey emoji glyphs.
TEST_F(LabelTest, DigitsDrawInTheTextColour) {
    // The second string adds # and *, which like the digits are bases of keycap emoji.
    for (const char* text : {"12:30", "#3 *"}) {
        auto label = std::make_shared<ui::Label>(Rect(0, 0, 120, 30));
        label->setBackgroundColor(Color::whiteColor());
        label->setTextColor(Color::red());
        label->setFont(ui::Font::systemFont(17));
        label->setText(text);
        auto image = ui::Renderer::render(*label, 2);
        int reddish = countPixels(image, [](Color c) { return c.r > 0.8 && c.g < 0.3 && c.b < 0.3; });
        // White has r = 1 and fails the limit of 0.7, and a half-covered red edge on white is
        // about (1, 0.5, 0.5), whose r and g lie far apart. Neither is taken for grey.
        int greyish = countPixels(image, [](Color c) { return std::fabs(c.r - c.g) < 0.05 && c.r < 0.7; });
        EXPECT_GT(reddish, 20) << text;
        EXPECT_EQ(greyish, 0) << text;
    }
}

}  // namespace
