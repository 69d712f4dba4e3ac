/*
 * Opens a full-screen picture viewer from a small avatar in a 320 by 568 window, then closes it
 * with a tap. Simulated time moves both animations on, so the checks read presentation values at
 * the start, model values at the end, and whether the backdrop is still in the window between
 * them. The second test feeds in pictures that cannot be zoomed and expects the window to stay as
 * it was.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "app/shell/SJAvatarBrowser.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

class AvatarBrowserTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // The holder starts at y 50, so the avatar's own y of 100 becomes 150 in the window. A
        // frame that was not converted to window coordinates would fail the checks.
        auto holder = std::make_shared<ui::View>(Rect(0, 50, 320, 300));
        holder->addSubview(avatar);
        window->addSubview(holder);
    }
    std::shared_ptr<ui::View> backdrop() const {
        return window->subviews().size() > 1 ? window->subviews().back() : nullptr;
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::ImageView> avatar = std::make_shared<ui::ImageView>(Rect(20, 100, 60, 40));
};

TEST_F(AvatarBrowserTest, ZoomsToTheScreenWidthCentredAndBackToTheLatestOrigin) {
    struct Case {
        ui::Size picture;
        Rect zoomed;
    };
    // The height follows the width: 100 * 320 / 200 = 160, placed at (568 - 160) / 2 = 204. For
    // the tall picture 400 * 320 / 100 = 1280, which gives (568 - 1280) / 2 = -356.
    for (const auto& c : std::vector<Case>{
             {{200, 100}, Rect(0, 204, 320, 160)},    // wider than high: centred
             {{100, 400}, Rect(0, -356, 320, 1280)},  // taller than the screen: overflows both edges
         }) {
        avatar->setImage(ui::Image::filled(c.picture, 1, ui::Color::red()));
        SJAvatarBrowser::showImage(avatar);
        auto back = backdrop();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->frame(), Rect(0, 0, 320, 568));
        EXPECT_EQ(back->backgroundColor(), ui::Color::black());
        EXPECT_EQ(SJAvatarBrowser::originFrame(), Rect(20, 150, 60, 40));
        auto zoomed = std::dynamic_pointer_cast<ui::ImageView>(back->viewWithTag(1));
        ASSERT_TRUE(zoomed);
        EXPECT_EQ(zoomed->image(), avatar->image());
        EXPECT_EQ(zoomed->presentationFrame(), Rect(20, 150, 60, 40));
        EXPECT_EQ(back->presentationAlpha(), 0);
        runFor(0.31);
        EXPECT_EQ(zoomed->presentationFrame(), c.zoomed);
        EXPECT_EQ(back->presentationAlpha(), 1);

        // This point is on the bare backdrop in the first case but on the overflowing picture in
        // the second; both must close.
        ASSERT_TRUE(ui::TouchSimulator::tap(window, {300, 20}));
        runFor(0.15);
        EXPECT_EQ(back->superview(), window);  // still shrinking
        runFor(0.2);
        EXPECT_EQ(zoomed->frame(), Rect(20, 150, 60, 40));
        EXPECT_FALSE(back->superview());
        EXPECT_EQ(window->subviews().size(), 1u);
    }
}

TEST_F(AvatarBrowserTest, NothingHappensWithoutAPictureOrWithAZeroWidthPicture) {
    avatar->setImage(nullptr);
    SJAvatarBrowser::showImage(avatar);
    // With a width of 0 the scale 320 / width has no usable value.
    auto zeroWidth = ui::Image::fromSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 50), 1);
    ASSERT_TRUE(zeroWidth);
    ASSERT_EQ(zeroWidth->size().width, 0);
    avatar->setImage(zeroWidth);
    SJAvatarBrowser::showImage(avatar);
    SJAvatarBrowser::showImage(nullptr);
    runFor(1);
    EXPECT_EQ(window->subviews().size(), 1u);
}

}  // namespace
