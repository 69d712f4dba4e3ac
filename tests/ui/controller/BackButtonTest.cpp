#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

const ui::Color kArrowColor = ui::Color::rgb(230, 20, 200);  // found nowhere else on the bar
const ui::Color kTint = ui::Color::rgb(35, 203, 54);
const ui::Color kDefaultBlue = ui::Color::rgb(0, 122, 255);

// A solid 16-point square: easy to find, pixel for pixel, where the bar draws it.
ui::ImagePtr arrowImage() { return ui::Image::filled(ui::Size(16, 16), 2, kArrowColor); }

struct BackCase {
    std::string name;
    // The back item the lower screen sets (none: the default).
    std::function<ui::BarButtonItemPtr()> item;
    std::string title;  // what the back button says
    bool image;         // the item's image is shown
    ui::Color ink;      // the title's colour
};

void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class BackButtonTest : public testenv::Test, public ::testing::WithParamInterface<BackCase> {
protected:
    // Pixels of the screen (scale 2) in a rectangle given in points.
    int pixelsNear(const ui::ImagePtr& shot, ui::Rect r, ui::Color want, double tolerance) {
        int n = 0;
        for (int y = int(r.y() * 2); y < int(r.maxY() * 2); ++y)
            for (int x = int(r.x() * 2); x < int(r.maxX() * 2); ++x) {
                ui::Color c = shot->colorAt(x, y);
                if (std::abs(c.r - want.r) < tolerance && std::abs(c.g - want.g) < tolerance &&
                    std::abs(c.b - want.b) < tolerance)
                    ++n;
            }
        return n;
    }
};

// A screen pushed over another shows the lower screen's back item: its image in place of the
// default arrow and its title in the item's own colour; without one, the default "‹ 返回".
TEST_P(BackButtonTest, ShowsTheLowerBackItem) {
    const BackCase& c = GetParam();
    auto lower = std::make_shared<ui::ViewController>();
    lower->setTitle("列表");
    if (auto item = c.item()) lower->navigationItem()->setBackBarButtonItem(item);
    auto nav = ui::NavigationController::withRoot(lower);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    runFor(0.1);
    auto upper = std::make_shared<ui::ViewController>();
    upper->setTitle("详情");
    nav->pushViewController(upper, false);
    runFor(0.1);
    window->layoutIfNeeded();

    auto back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), c.title);
    EXPECT_EQ(back->currentImage() != nullptr, c.image);
    EXPECT_COLOR(back->currentTitleColor(), c.ink);

    auto shot = ui::Renderer::renderScreen(2);
    ASSERT_TRUE(shot);
    ui::Rect image = back->convertRectToView(back->imageRect(), window);
    ui::Rect title = back->convertRectToView(back->titleRect(), window);
    if (c.image) {
        EXPECT_EQ(image.size, ui::Size(16, 16));
        // The whole square shows in its colour, left of the title, inside the bar.
        EXPECT_EQ(pixelsNear(shot, image, kArrowColor, 0.02), 32 * 32);
        EXPECT_LE(image.maxX(), title.x());
        EXPECT_GE(image.y(), 20);
        EXPECT_LE(image.maxY(), 64);
    } else {
        EXPECT_EQ(pixelsNear(shot, ui::Rect(0, 20, 160, 44), kArrowColor, 0.02), 0);
    }
    // The title is written in its colour (its glyphs' cores, not only their soft edges).
    EXPECT_GT(pixelsNear(shot, title, c.ink, 0.06), 20) << "title " << c.title;
    // A tinted title is not painted in the default blue, nor the default one in the tint.
    ui::Color other = c.ink == kDefaultBlue ? kTint : kDefaultBlue;
    EXPECT_EQ(pixelsNear(shot, title, other, 0.06), 0);
}

const BackCase kBackCases[] = {
    {"no_item_default", [] { return ui::BarButtonItemPtr(); }, "‹ 返回", false, kDefaultBlue},
    {"titled_item", [] { return ui::BarButtonItem::withTitle("上一步"); }, "‹ 上一步", false, kDefaultBlue},
    {"titled_item_tinted",
     [] {
         auto item = ui::BarButtonItem::withTitle("返回");
         item->setTintColor(kTint);
         return item;
     },
     "‹ 返回", false, kTint},
    {"image_item_tinted",
     [] {
         auto item = ui::BarButtonItem::withImage(arrowImage());
         item->setTitle("返回");
         item->setTintColor(kTint);
         return item;
     },
     "返回", true, kTint},
    {"image_untinted",
     [] {
         auto item = ui::BarButtonItem::withImage(arrowImage());
         item->setTitle("返回");
         return item;
     },
     "返回", true, kDefaultBlue},
};

INSTANTIATE_TEST_SUITE_P(Items, BackButtonTest, ::testing::ValuesIn(kBackCases),
                         [](const auto& info) { return info.param.name; });

// The image alone, without a title, still makes a back button that goes back.
TEST_F(BackButtonTest, AnImageWithoutTitleGoesBack) {
    auto lower = std::make_shared<ui::ViewController>();
    lower->navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withImage(arrowImage()));
    auto nav = ui::NavigationController::withRoot(lower);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    runFor(0.1);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    runFor(0.1);
    window->layoutIfNeeded();
    auto back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "");
    EXPECT_GE(back->frame().width(), 44) << "still a finger's width";
    back->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
