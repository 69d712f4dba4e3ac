/*
 * Checks the outlined label by its rendered pixels, against two reference labels that draw the
 * same text in other ways. The first suite counts dark and white pixels and compares them with a
 * label that strokes after filling, which shows the order of the two passes. The second renders
 * the label and a simple whole-picture version in identical view trees and requires zero differing
 * pixels, also after the text changes on the same objects. Both references draw through the base
 * label, which takes its colour from textColor(), so they switch that colour between passes and
 * put it back.
 */
#include <gtest/gtest.h>

#include "app/shell/UILabel_Custom.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

// The wrong order: fill first, then the outline over it.
class FillThenStroke : public ui::Label {
public:
    using ui::Label::Label;
    // The stroke is centred on the edge of the letters, so of its width of 1 about half lies
    // inside them. Drawn last, that half hides part of the fill, which gives more dark and fewer
    // white pixels than the right order.
    void drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) override {
        // Kept before the colour turns black for the stroke, since the label itself holds the
        // colour and would otherwise stay black.
        ui::Color fill = textColor();
        ui::Label::drawTextInRect(context, rect);
        context.setLineWidth(1);
        context.setLineJoin(ui::LineJoin::Round);
        context.setTextDrawingMode(ui::TextDrawingMode::Stroke);
        setTextColor(ui::Color::black());
        ui::Label::drawTextInRect(context, rect);
        setTextColor(fill);
    }
};

// The outline as one picture of the whole label rect drawn whole, as the outlined label drew it
// before it drew only the inked part.
class WholePictureOutline : public ui::Label {
public:
    using ui::Label::Label;
    // The picture is 2 larger than the rect each way, leaving a margin of 1 on each side for the
    // part of the outline that passes the rect's edge. A rect of 256 by 156 gives a picture of 258
    // by 158. It uses the context's scale so that its pixels match those of the target.
    void drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) override {
        auto picture = ui::Image::draw(ui::Size{rect.width() + 2, rect.height() + 2}, context.scale(), [&](ui::GraphicsContext& g) {
            ui::Color fill = textColor();
            g.setLineWidth(1);
            g.setLineJoin(ui::LineJoin::Round);
            g.setTextDrawingMode(ui::TextDrawingMode::Stroke);
            setTextColor(ui::Color::black());
            ui::Label::drawTextInRect(g, ui::Rect(1, 1, rect.width(), rect.height()));
            g.setTextDrawingMode(ui::TextDrawingMode::Fill);
            setTextColor(fill);
            ui::Label::drawTextInRect(g, ui::Rect(1, 1, rect.width(), rect.height()));
        });
        // Moving the picture back by 1 cancels the offset of 1 inside it, so the text lands on the
        // rect's own origin.
        context.drawImage(*picture, ui::Rect(rect.x() - 1, rect.y() - 1, picture->size().width, picture->size().height));
    }
};

// Numbers of pixels, not points. Blended edge pixels that are neither nearly black nor nearly
// white go into neither count.
struct Counts {
    int dark = 0;
    int fill = 0;
};

// Gives the label the same look whichever class it is, so two results differ only by the way of
// drawing. The blue background stays out of both counts: its blue is too high for dark, its red
// and green too low for white.
Counts count(ui::Label& label) {
    label.setFont(ui::Font::boldSystemFont(40));
    label.setText("匿名卡片");
    label.setTextColor(ui::Color::whiteColor());
    label.setBackgroundColor(ui::Color::rgb(0, 0, 255));
    auto image = ui::Renderer::render(label, 2);
    Counts c;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x) {
            ui::Color p = image->colorAt(x, y);
            if (p.r < 0.15 && p.g < 0.15 && p.b < 0.15) ++c.dark;
            if (p.r > 0.9 && p.g > 0.9 && p.b > 0.9) ++c.fill;
        }
    return c;
}

TEST(OutlinedLabel, StrokesInBlackThenFillsInItsColour) {
    testenv::Environment env;
    UILabel_Custom outlined(ui::Rect(0, 0, 200, 60));
    FillThenStroke reversed(ui::Rect(0, 0, 200, 60));
    // The reversed label is the yardstick for the comparisons below: if it had 1000 dark pixels,
    // the outlined one would need fewer than 800.
    Counts mine = count(outlined);
    Counts wrong = count(reversed);
    EXPECT_GT(mine.dark, 100) << "a black outline";
    EXPECT_GT(mine.fill, 500) << "the text colour inside";
    // The fill drawn last covers the inner half of the outline.
    EXPECT_LT(mine.dark, wrong.dark * 0.8);
    EXPECT_GT(mine.fill, wrong.fill);
    EXPECT_EQ(outlined.textColor(), ui::Color::whiteColor()) << "the colour is restored";
}

}  // namespace

namespace {

// One placement of a label: frame in points, scale in pixels per point.
struct PlacedText {
    const char* name;
    ui::Rect frame;
    const char* text;
    ui::TextAlignment alignment;
    double scale;
};

class OutlinedLabelPixels : public testenv::Test, public testing::WithParamInterface<PlacedText> {};

// Over a photo-like background, the label paints the very pixels of its whole outlined
// picture; and again after its text changes (never the inked part of the text before).
TEST_P(OutlinedLabelPixels, SameAsTheWholePicture) {
    const PlacedText& c = GetParam();
    // Builds the same tree around either label, so a differing pixel can only come from the
    // label's drawing. The text is left to the caller, and zero lines means no limit, so long
    // texts wrap.
    auto paint = [&](const std::shared_ptr<ui::Label>& label) {
        auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 240));
        root->setBackgroundColor(ui::Color::rgb(120, 90, 60));
        label->setFrame(c.frame);
        label->setFont(ui::Font::boldSystemFont(18));
        label->setTextColor(ui::Color::whiteColor());
        label->setTextAlignment(c.alignment);
        label->setNumberOfLines(0);
        root->addSubview(label);
        return root;
    };
    auto outlined = std::make_shared<UILabel_Custom>();
    auto whole = std::make_shared<WholePictureOutline>();
    outlined->setText(c.text);
    whole->setText(c.text);
    auto a = paint(outlined), b = paint(whole);
    EXPECT_EQ(uitest::differingPixels(ui::Renderer::render(*a, c.scale), ui::Renderer::render(*b, c.scale)), 0);
    // The same two label objects are drawn again, so anything the outlined label kept from the
    // earlier text would show up as differing pixels.
    outlined->setText("换一句话");
    whole->setText("换一句话");
    EXPECT_EQ(uitest::differingPixels(ui::Renderer::render(*a, c.scale), ui::Renderer::render(*b, c.scale)), 0);
    // With no text there is nothing to ink, and the result must still match the reference, whose
    // picture is then empty.
    outlined->setText("");
    whole->setText("");
    EXPECT_EQ(uitest::differingPixels(ui::Renderer::render(*a, c.scale), ui::Renderer::render(*b, c.scale)), 0);
}

// The frames vary wrapping, alignment, scale and origin. An x of 24.25 at scale 2 is pixel 48.5,
// so that label starts between two pixels, where a wrongly rounded position would show.
const PlacedText kPlacedTexts[] = {
    {"FeedTextCentred", ui::Rect(24, 78, 256, 164 - 8), "今天的晚霞好美，下班路上停下来看了好久", ui::TextAlignment::Center, 2},
    {"LeftOneLine", ui::Rect(10, 10, 200, 40), "楼下的桂花开了", ui::TextAlignment::Left, 2},
    {"ScaleThree", ui::Rect(24, 78, 256, 120), "第一次自己做蛋糕，虽然有点塌但是很好吃", ui::TextAlignment::Center, 3},
    {"HalfPixelOrigin", ui::Rect(24.25, 78, 256, 120), "新开的面馆味道不错", ui::TextAlignment::Center, 2},
};

std::string placedTextName(const testing::TestParamInfo<PlacedText>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Labels, OutlinedLabelPixels, testing::ValuesIn(kPlacedTexts), placedTextName);

}  // namespace
