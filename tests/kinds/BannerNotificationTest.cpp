/*
 * Drives a banner through its life on a simulated screen: it slides in, waits, takes a touch or a
 * change of style, and leaves. The fixture makes a fresh key window for each test, and present()
 * puts a banner on it. Tests then move time on with runFor() and compare what is on screen with
 * what the banner reports about itself.
 */
#include <gtest/gtest.h>

#include "platform/kinds/banner/BannerNotification.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

class BannerNotificationTest : public testenv::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }
    // The banner joins the window before show(), so the slide has a superview to run in. The
    // returned pointer is one more owner, which matters to a test that checks when the banner is
    // freed.
    std::shared_ptr<kinds::BannerNotification> present(int style, double delay,
                                                       kinds::BannerNotification::TouchHandler handler = nullptr) {
        auto banner = std::make_shared<kinds::BannerNotification>(style, "NOTICE", "删除成功", delay, std::move(handler));
        window->addSubview(banner);
        banner->setTitleFont(ui::Font::boldSystemFont(22));
        banner->setSubtitleFont(ui::Font::systemFont(16));
        banner->show();
        return banner;
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(BannerNotificationTest, SlidesInFromTheTopAndLeavesAfterTheDelay) {
    auto banner = present(kinds::BannerNotification::Notice, 1);
    EXPECT_LT(banner->presentationFrame().maxY(), 1) << "starts above the top edge";
    runFor(kinds::BannerNotification::kSlideDuration);
    EXPECT_EQ(banner->presentationFrame().y(), 0);
    EXPECT_EQ(banner->frame().width(), window->bounds().width());
    // The delay counts from the end of the slide: 0.9 s into a delay of 1 s the banner is still
    // up. The next run covers the last 0.1 s, the slide out and a 0.01 s margin.
    runFor(0.9);
    EXPECT_TRUE(banner->isShowing());
    EXPECT_EQ(banner->superview(), window);
    runFor(0.1 + kinds::BannerNotification::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());
    EXPECT_EQ(banner->superview(), nullptr);
}

TEST_F(BannerNotificationTest, ATouchRunsTheHandlerWhichTakesTheBannerAway) {
    std::shared_ptr<kinds::BannerNotification> current;
    int touches = 0;
    // The handler captures current by reference because present() assigns it only after the
    // handler has been built. Resetting it inside the call drops the test's own reference while
    // the banner is still running its handler.
    current = present(kinds::BannerNotification::Notice, 1, [&](kinds::BannerNotification& b) {
        ++touches;
        b.dismiss();
        b.removeFromSuperview();
        current.reset();
    });
    std::weak_ptr<kinds::BannerNotification> weak = current;
    runFor(0.4);
    ASSERT_TRUE(ui::TouchSimulator::tap(window, {160, 30}));
    EXPECT_EQ(touches, 1);
    EXPECT_TRUE(weak.expired()) << "nothing else keeps a touched banner";
}

TEST_F(BannerNotificationTest, StylesDifferAnimateAndSeveralShowAtOnce) {
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(kinds::BannerNotification::colorForStyle(a), kinds::BannerNotification::colorForStyle(b));
    // A delay of 0 sets no time to leave: both banners must still be showing at the end of the
    // colour change.
    auto first = present(kinds::BannerNotification::Notice, 0);
    auto second = present(kinds::BannerNotification::Notice, 0);
    runFor(0.5);
    second->setStyle(kinds::BannerNotification::Success, true);
    EXPECT_EQ(second->style(), kinds::BannerNotification::Success);
    // style() changes at once, but the colour on screen still starts from the old style and
    // arrives only after kStyleDuration.
    EXPECT_EQ(second->presentationBackgroundColor(), kinds::BannerNotification::colorForStyle(0));
    runFor(kinds::BannerNotification::kStyleDuration);
    EXPECT_EQ(second->presentationBackgroundColor(), kinds::BannerNotification::colorForStyle(2));
    EXPECT_TRUE(first->isShowing());
    EXPECT_TRUE(second->isShowing());

    // Switching to the bottom edge takes the banner out of sight at once.
    first->setPresentation(kinds::BannerNotification::Presentation::FromBottom);
    EXPECT_GE(first->presentationFrame().y(), window->bounds().height());
    EXPECT_FALSE(first->isShowing());
}

}  // namespace
