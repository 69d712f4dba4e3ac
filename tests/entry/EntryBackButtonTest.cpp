/*
 * Walks the entry flow in a launched app and checks the navigation bar's back button in both its
 * properties and its drawn pixels. The fixture keeps the navigation controller and the menu, and a
 * table of cases lists the taps that lead from the menu to a screen. One test loop plays a case
 * forward, inspects the last screen, then taps back until the menu is on top again. All cases
 * share a single launch, so each one relies on the one before having returned to the menu.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/entry/TQEntryLoginErrorTableViewController.h"
#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryQuickViewController.h"
#include "app/entry/TQEntryResetPWDViewController.h"
#include "app/entry/TQEntryStyle.h"
#include "app/entry/TQEntryUserAgreementViewController.h"
#include "app/entry/TQEntryViewController.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

// The entry flow's screens, opened by real taps on the menu and on the screens after it.
class EntryBackButtonTest : public EntryTest {
protected:
    // The window's root controller is read only after launchApp. A failed assertion here keeps the
    // test body from running, so the body can use both pointers unchecked.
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

// Every screen of the entry flow, reached by real taps from the menu (each step taps a button
// of the screen before it): each shows the menu's green arrow and a green "返回", and its back
// button leads to the screen it came from.
TEST_F(EntryBackButtonTest, EveryEntryScreenShowsTheGreenBackImage) {
    using ButtonOf = std::function<std::shared_ptr<ui::Button>(const std::shared_ptr<ui::ViewController>&)>;
    auto quick = [](const auto& vc) { return std::dynamic_pointer_cast<TQEntryQuickViewController>(vc); };
    auto login = [](const auto& vc) { return std::dynamic_pointer_cast<TQEntryLoginViewController>(vc); };
    // The two menu buttons ignore the screen passed in, as the first step of a case starts from
    // the menu.
    const ButtonOf quickStart = [&](const auto&) { return menu->quickLoginButton(); };
    const ButtonOf byNumber = [&](const auto&) { return menu->loginButton(); };
    struct Step {
        ButtonOf button;
        const char* opens;  // the class name of the screen it opens
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"quick start", {{quickStart, TQEntryQuickViewController::kClassName}}},
        {"user agreement",
         {{quickStart, TQEntryQuickViewController::kClassName},
          {[&](const auto& vc) { return quick(vc)->agreementButton(); }, TQEntryUserAgreementViewController::kClassName}}},
        {"login by number", {{byNumber, TQEntryLoginViewController::kClassName}}},
        {"password reset",
         {{byNumber, TQEntryLoginViewController::kClassName},
          {[&](const auto& vc) { return login(vc)->resetButton(); }, TQEntryResetPWDViewController::kClassName}}},
        {"login help",
         {{byNumber, TQEntryLoginViewController::kClassName},
          {[&](const auto& vc) { return login(vc)->helpButton(); }, TQEntryLoginErrorTableViewController::kClassName}}},
    };
    const ui::Color green = tq::entry::accentColor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screens visited so far, menu first. Its last entry supplies the next button, and the
        // way back is checked against it: password reset gives menu, login, reset.
        std::vector<std::shared_ptr<ui::ViewController>> path{menu};
        for (const Step& step : c.steps) {
            auto button = step.button(path.back());
            ASSERT_TRUE(button);
            ASSERT_TRUE(ui::TouchSimulator::tap(button));
            runFor(1);
            // Stops the whole test on a wrong screen, since the next step casts this one to its
            // expected type and uses the result without a null check.
            ASSERT_EQ(menuNav->topViewController()->className(), step.opens);
            path.push_back(menuNav->topViewController());
        }
        auto window = delegate->window();
        window->layoutIfNeeded();
        auto back = menuNav->navigationBar()->backButton();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->currentImage(), ui::Image::named(TQEntryViewController::kBackImage));
        EXPECT_EQ(back->currentTitle(), "返回");
        EXPECT_EQ(back->currentTitleColor(), green);

        auto shot = ui::Renderer::renderScreen(2);
        ASSERT_TRUE(shot);
        // Counts the pixels in a rectangle given in window points. The shot is rendered at scale
        // 2, so a point at y 20 is pixel row 40. Each colour channel may differ from the green by
        // just under 0.06, which leaves room for slight blending.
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

        // The back buttons lead the way it came, to the menu.
        for (size_t i = path.size() - 1; i > 0; --i) {
            // Looked up afresh on each pass, because the screen on top has changed since the last
            // tap.
            back = menuNav->navigationBar()->backButton();
            ASSERT_TRUE(back);
            ASSERT_TRUE(ui::TouchSimulator::tap(back));
            runFor(1);
            // Compares pointers, so going back must reveal the very same screen object, not a new
            // one of its class.
            EXPECT_EQ(menuNav->topViewController(), path[i - 1]);
        }
    }
}

}  // namespace
}  // namespace entrytest
