/*
 * Checks a progress overlay in its three uses: a text toast that leaves by itself, spinners that
 * are hidden by call, and a small progress display over a button. Overlays are made by static
 * calls that take the view to cover, and the same view later serves to find or hide them. The
 * fixture supplies a host view that fills the window.
 */
#include <gtest/gtest.h>

#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ProgressHudTest : public testenv::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        host = std::make_shared<ui::View>(window->bounds());
        window->addSubview(host);
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> host;
};

TEST_F(ProgressHudTest, TheToastGoesAwayAfterTwoSecondsAndLeavesTheView) {
    auto hud = kinds::ProgressHud::showText(host, "请输入有效字符");
    EXPECT_EQ(hud->mode(), kinds::ProgressHud::Mode::Text);
    EXPECT_EQ(hud->margin(), 10);
    EXPECT_EQ(hud->labelText(), "请输入有效字符");
    EXPECT_TRUE(hud->removeFromSuperViewOnHide());
    EXPECT_EQ(hud->frame(), host->bounds());

    // At 1.9 s of 2 the toast is still fully opaque, so the fade has not begun. The next run
    // covers the last 0.1 s, the fade and a small margin.
    runFor(1.9);
    EXPECT_EQ(hud->superview(), host);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->presentationAlpha(), 1);

    runFor(0.1 + kinds::ProgressHud::kFadeDuration + 0.01);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_TRUE(kinds::ProgressHud::all(host).empty());
}

// A toast moved off the middle keeps its size and stays whole inside its view, however far
// it is asked to go.
TEST_F(ProgressHudTest, AnOffsetToastMovesButStaysInsideItsView) {
    auto hud = kinds::ProgressHud::showText(host, "密码至少6位");
    const ui::Rect middle = hud->bezelRect();
    EXPECT_NEAR(middle.midY(), host->bounds().midY(), 0.5);
    struct Case {
        double offset, expectedTop;
    };
    // Small offsets move the box by just that much; huge ones stop at an edge. A box 40 high in a
    // view 480 high would stop with its top at 440 going down and at 0 going up.
    const Case cases[] = {{40, middle.minY() + 40}, {-40, middle.minY() - 40},
                          {10000, host->bounds().maxY() - middle.height()}, {-10000, host->bounds().minY()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Each offset counts from the middle, not from the last position, so -40 after 40 ends 40
        // above the middle.
        hud->setYOffset(c.offset);
        const ui::Rect moved = hud->bezelRect();
        EXPECT_EQ(moved.size, middle.size);
        EXPECT_EQ(moved.minX(), middle.minX());
        EXPECT_DOUBLE_EQ(moved.minY(), c.expectedTop);
    }
}

TEST_F(ProgressHudTest, HidingAllSpinnersOfAViewRemovesEveryOne) {
    kinds::ProgressHud::show(host, true);
    kinds::ProgressHud::show(host, true);
    EXPECT_EQ(kinds::ProgressHud::all(host).size(), 2u);
    // hideAll() returns how many overlays it hid. Those no longer count as showing, so hide()
    // finds nothing right after it, even before time has run for their fade.
    EXPECT_EQ(kinds::ProgressHud::hideAll(host, true), 2u);
    EXPECT_FALSE(kinds::ProgressHud::hide(host, true)) << "nothing left on show";
    runFor(1);
    EXPECT_TRUE(kinds::ProgressHud::all(host).empty());
}

TEST_F(ProgressHudTest, ADeterminateOverlayFitsItsButton) {
    auto button = std::make_shared<ui::View>(ui::Rect(16, 10, 60, 60));
    host->addSubview(button);
    auto hud = kinds::ProgressHud::show(button, true);
    hud->setMode(kinds::ProgressHud::Mode::Determinate);
    hud->setMargin(6);
    hud->setCornerRadius(2);
    // Progress is held to at most 1, so 1.5 reads back as 1.
    hud->setProgress(1.5);
    EXPECT_EQ(hud->progress(), 1);
    ui::Rect bezel = hud->bezelRect();
    // The intersection equals the bezel only if no part of the bezel lies outside the button.
    EXPECT_TRUE(button->bounds().intersection(bezel) == bezel) << "bezel inside the button";
    // Without animation the overlay is gone when hide() returns, so no time has to run before the
    // next check.
    EXPECT_TRUE(kinds::ProgressHud::hide(button, false));
    EXPECT_EQ(hud->superview(), nullptr);
}

}  // namespace
