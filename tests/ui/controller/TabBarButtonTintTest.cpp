#include <gtest/gtest.h>

#include "platform/ui/controller/TabBarButton.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A selected tab tints its icon where the icon is opaque, and only there: the bar's own
// background behind the icon's transparent corners keeps its colour.
TEST(TabBarButtonTint, TintsTheIconNotTheBackgroundBehindIt) {
    testenv::Environment env;
    auto icon = ui::Image::draw({30, 30}, 2, [](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::black());
        g.fillEllipse(ui::Rect(10, 10, 10, 10));
    });
    auto item = std::make_shared<ui::TabBarItem>("", icon);
    auto button = std::make_shared<ui::TabBarButton>(ui::Rect(0, 0, 80, 49), item);
    button->setBackgroundColor(ui::Color::whiteColor());
    button->setTint(ui::Color::rgb(0, 0, 255));
    button->setSelected(true);
    auto image = ui::Renderer::render(*button, 2);
    // The icon is centred: its rect is x 25..55, y 9.5..39.5 points.
    ui::Color centre = image->colorAt(80, 49);
    ui::Color corner = image->colorAt(54, 22);
    EXPECT_GT(centre.b, 0.9);
    EXPECT_LT(centre.r, 0.1) << "the opaque part takes the tint";
    EXPECT_GT(corner.r, 0.9);
    EXPECT_GT(corner.g, 0.9) << "the background behind the transparent part stays white";
}

}  // namespace
