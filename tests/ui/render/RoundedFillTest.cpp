#include <gtest/gtest.h>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::Rect;

struct FillCase {
    const char* name;
    Rect frame;
    double radius;
    Color color;
    double scale;
};

// A rounded background painted by the renderer against the same rounded rect filled as one
// path on the same grey, at the same place.
class RoundedFillTest : public testenv::Test, public testing::WithParamInterface<FillCase> {};

TEST_P(RoundedFillTest, SamePixelsAsOneFill) {
    const FillCase& c = GetParam();
    const Rect screen(0, 0, 200, 160);
    const Color grey = Color::rgb(239, 239, 239);
    auto root = std::make_shared<ui::View>(screen);
    root->setBackgroundColor(grey);
    auto card = std::make_shared<ui::View>(c.frame);
    card->setBackgroundColor(c.color);
    card->layer().setCornerRadius(c.radius);
    root->addSubview(card);
    auto painted = ui::Renderer::render(*root, c.scale);
    auto oneFill = ui::Image::draw(screen.size, c.scale, [&](ui::GraphicsContext& g) {
        g.setFillColor(grey);
        g.fillRect(screen);
        g.translate(c.frame.x(), c.frame.y());
        g.setFillColor(c.color);
        g.fillPath(ui::BezierPath::roundedRect(Rect(0, 0, c.frame.width(), c.frame.height()), c.radius));
    });
    EXPECT_EQ(uitest::differingPixels(painted, oneFill), 0);
}

// Feed cards and photo backgrounds, translucent colours, other scales, and the places where
// pieces would not fall on whole pixels (filled as one path as before).
const FillCase kFillCases[] = {
    {"Card", Rect(8, 6, 184, 140), 4, Color::whiteColor(), 2},
    {"PhotoBackground", Rect(16, 20, 160, 96), 4, Color::rgb(225, 225, 225), 2},
    {"Translucent", Rect(10, 10, 120, 80), 12, Color(0.2, 0.4, 0.9, 0.45), 2},
    {"LargeRadius", Rect(10, 10, 150, 100), 40, Color::rgb(30, 160, 90), 2},
    {"FractionalRadius", Rect(10, 10, 150, 100), 6.3, Color::rgb(30, 160, 90), 2},
    {"ScaleThree", Rect(8, 6, 184, 140), 4, Color::whiteColor(), 3},
    {"ScaleOne", Rect(8, 6, 184, 140), 5, Color::rgb(200, 40, 40), 1},
    {"RadiusHalfTheHeight", Rect(10, 10, 150, 40), 20, Color::rgb(30, 160, 90), 2},
    {"QuarterPointOrigin", Rect(10.25, 10, 150, 100), 8, Color::rgb(30, 160, 90), 2},
    {"FractionalSize", Rect(10, 10, 150.3, 99.7), 8, Color::rgb(30, 160, 90), 2},
};

std::string fillCaseName(const testing::TestParamInfo<FillCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Views, RoundedFillTest, testing::ValuesIn(kFillCases), fillCaseName);

}  // namespace
