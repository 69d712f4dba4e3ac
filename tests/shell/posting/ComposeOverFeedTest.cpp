#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/activity/ActivityStoryboards.h"
#include "app/activity/TQActivityRootViewController.h"
#include "app/shell/ShellStoryboards.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/shell/posting/PostingFixture.h"
#include "tools/backend/SampleContent.h"

namespace postingtest {
namespace {

// The main screens over the sample feed; a post made with the compose button comes out on
// top of the feed, and the composer painted over the feed shows the coin round.
TEST_F(PostingTest, ComposedActivityLandsOnTopOfTheFeedComposerPaintsOver) {
    auto tabs = mainScreensOverSampleFeed();
    ASSERT_TRUE(tabs);
    auto root = std::dynamic_pointer_cast<TQActivityRootViewController>(tabs->viewControllers()[0]);
    ASSERT_TRUE(root);
    ASSERT_FALSE(root->aavc()->activityArr().empty());

    auto touch = ui::TouchSimulator::touchDown(window, ui::Point(160, 568 - 49 - 5));
    ui::TouchSimulator::touchUp(window, touch);
    auto popup = tabs->activityPopupView();
    ASSERT_TRUE(popup);
    runFor(0.5);
    ASSERT_TRUE(ui::KeyboardTester::type("画在动态上面的话"));
    runFor(0.5);

    const double panelY = popup->contentViewBgview()->frame().origin.y;
    auto screen = ui::Renderer::renderScreen();
    ASSERT_TRUE(screen);
    const std::string png = env.root() + "/composer_over_feed.png";
    ASSERT_TRUE(screen->writePNG(png));
    EXPECT_TRUE(std::filesystem::file_size(png) > 0);
    // The coin shows the avatar placeholder (a white figure on blue), not the card figure
    // behind it; its square corner, cut off by the rounding, shows what is under the coin.
    const double scale = screen->scale();
    auto at = [&](const ui::ImagePtr& image, double x, double y) { return image->colorAt(int(x * scale), int(y * scale)); };
    const ui::Color sky = at(screen, 50, panelY + 6), figure = at(screen, 50, panelY + 24);
    EXPECT_GT(sky.b - sky.r, 0.2) << "blue above the head";
    EXPECT_GT(figure.r, 0.9);
    EXPECT_GT(figure.b, 0.9);
    popup->headPhotoView()->setHidden(true);
    auto withoutCoin = ui::Renderer::renderScreen();
    popup->headPhotoView()->setHidden(false);
    EXPECT_EQ(at(screen, 21, panelY + 1), at(withoutCoin, 21, panelY + 1)) << "nothing of the coin outside its circle";
    EXPECT_NE(at(screen, 50, panelY + 6), at(withoutCoin, 50, panelY + 6));
    // The content area below the strip shows the theme picture, not the feed.
    EXPECT_EQ(popup->activityBackgroundImageView()->image(),
              ui::Image::named("theme_dynamic_" + std::to_string(popup->imageType()) + ".jpg"));

    const int64_t theme = popup->imageType();
    ui::KeyboardTester::pressSend();
    ASSERT_TRUE(runUntil([&] { return !tabs->progressView()->isAnimating(); }));
    runFor(3);
    ASSERT_FALSE(root->aavc()->activityArr().empty());
    EXPECT_EQ(root->aavc()->activityArr().front()->activityContent(), "画在动态上面的话");
    EXPECT_EQ(root->aavc()->activityArr().front()->imageType(), theme);
}

// The picture buttons straddle the theme and the dimmed feed: each is an opaque disc that
// paints the same over every theme and whatever the feed shows behind it (its chat buttons
// included), and stands out from the theme around it.
TEST_F(PostingTest, PictureButtonsPaintTheSameOverEveryThemeAndTheFeed) {
    auto tabs = mainScreensOverSampleFeed();
    ASSERT_TRUE(tabs);
    auto touch = ui::TouchSimulator::touchDown(window, ui::Point(160, 568 - 49 - 5));
    ui::TouchSimulator::touchUp(window, touch);
    auto popup = tabs->activityPopupView();
    ASSERT_TRUE(popup);
    runFor(0.5);

    const std::vector<std::shared_ptr<ui::Button>> buttons{popup->chooseThemeImageButton(), popup->goPhotoLibraryButton(),
                                                           popup->useCameraButton()};
    // Every point of a button's disc, short of its rim.
    auto discs = [&](const ui::ImagePtr& screen) {
        std::vector<ui::Color> colors;
        const double scale = screen->scale();
        for (const auto& button : buttons) {
            const ui::Rect f = button->convertRectToView(button->bounds(), window);
            for (double y = f.minY(); y < f.maxY(); y += 1)
                for (double x = f.minX(); x < f.maxX(); x += 1)
                    if (std::hypot(x + 0.5 - f.midX(), y + 0.5 - f.midY()) < f.width() / 2 - 1.5)
                        colors.push_back(screen->colorAt(int(x * scale), int(y * scale)));
        }
        return colors;
    };
    auto first = ui::Renderer::renderScreen();
    ASSERT_TRUE(first);
    const auto expected = discs(first);
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(ui::TouchSimulator::tap(popup->chooseThemeImageButton()));
        runFor(0.2);
        SCOPED_TRACE("theme " + std::to_string(popup->imageType()));
        auto screen = ui::Renderer::renderScreen();
        EXPECT_TRUE(discs(screen) == expected);
        // The disc stands out from the theme right under it.
        const ui::Rect f = popup->useCameraButton()->convertRectToView(popup->useCameraButton()->bounds(), window);
        const ui::Color disc = screen->colorAt(int(f.midX() * screen->scale()), int((f.maxY() - 3) * screen->scale()));
        const ui::Color theme = screen->colorAt(int(f.midX() * screen->scale()), int((f.maxY() + 8) * screen->scale()));
        EXPECT_GT(std::abs(disc.r - theme.r) + std::abs(disc.g - theme.g) + std::abs(disc.b - theme.b), 0.3);
    }
    tabs->view()->setHidden(true);
    EXPECT_TRUE(discs(ui::Renderer::renderScreen()) == expected) << "the feed behind shows through";
    tabs->view()->setHidden(false);
    popup->touchDown();
}

}  // namespace
}  // namespace postingtest
