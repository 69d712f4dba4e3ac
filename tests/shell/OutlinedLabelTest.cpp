#include <gtest/gtest.h>

#include "app/shell/UILabel_Custom.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The wrong order: fill first, then the outline over it.
class FillThenStroke : public ui::Label {
public:
    using ui::Label::Label;
    void drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) override {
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

struct Counts {
    int dark = 0;
    int fill = 0;
};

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
