#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryQuickViewController.h"
#include "app/entry/TQEntryStyle.h"
#include "app/entry/TQEntryViewController.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

// The screens opened from the entry menu come back to it with the menu's green arrow image and
// a green "返回", through real taps on the menu and on the bar.
class EntryBackButtonTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        launchApp();
        menuNav = std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->rootViewController());
        ASSERT_TRUE(menuNav);
        menu = std::dynamic_pointer_cast<TQEntryViewController>(menuNav->topViewController());
        ASSERT_TRUE(menu);
    }
    std::shared_ptr<ui::NavigationController> menuNav;
    std::shared_ptr<TQEntryViewController> menu;
};

TEST_F(EntryBackButtonTest, MenuScreensShowTheGreenBackImage) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::Button>()> button;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
    };
    const Case cases[] = {
        {"quick start", [&] { return menu->quickLoginButton(); },
         [](const auto& vc) { return std::dynamic_pointer_cast<TQEntryQuickViewController>(vc) != nullptr; }},
        {"login by number", [&] { return menu->loginButton(); },
         [](const auto& vc) { return std::dynamic_pointer_cast<TQEntryLoginViewController>(vc) != nullptr; }},
    };
    const ui::Color green = tq::entry::accentColor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ui::TouchSimulator::tap(c.button()));
        runFor(1);
        ASSERT_TRUE(c.opened(menuNav->topViewController()));
        auto window = delegate->window();
        window->layoutIfNeeded();
        auto back = menuNav->navigationBar()->backButton();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->currentImage(), ui::Image::named(TQEntryViewController::kBackImage));
        EXPECT_EQ(back->currentTitle(), "返回");
        EXPECT_EQ(back->currentTitleColor(), green);

        auto shot = ui::Renderer::renderScreen(2);
        ASSERT_TRUE(shot);
        auto greenIn = [&](ui::Rect r) {
            int n = 0;
            for (int y = int(r.y() * 2); y < int(r.maxY() * 2); ++y)
                for (int x = int(r.x() * 2); x < int(r.maxX() * 2); ++x) {
                    ui::Color p = shot->colorAt(x, y);
                    n += std::abs(p.r - green.r) < 0.06 && std::abs(p.g - green.g) < 0.06 && std::abs(p.b - green.b) < 0.06;
                }
            return n;
        };
        ui::Rect image = back->convertRectToView(back->imageRect(), window);
        ui::Rect title = back->convertRectToView(back->titleRect(), window);
        EXPECT_GE(image.y(), 20);
        EXPECT_LE(image.maxY(), 64);
        EXPECT_GT(greenIn(image), 40) << "the arrow image";
        EXPECT_GT(greenIn(title), 20) << "the green title";

        // A tap on it goes back to the menu.
        ASSERT_TRUE(ui::TouchSimulator::tap(back));
        runFor(1);
        EXPECT_EQ(menuNav->topViewController(), menu);
    }
}

}  // namespace
}  // namespace entrytest
