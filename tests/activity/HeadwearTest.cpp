/*
 * Checks that the headwear picture over an avatar is painted undistorted. The proportions of the
 * picture's opaque part are measured first, then the same measure is taken from the pixels the
 * view paints in a feed row and on the post page. The frame calculation is tested by itself for
 * several avatar sizes. ACTIVITY_SHOTS, when set, names a directory that receives pictures of both
 * screens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/service/TQAvatarTagFrame.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/Window.h"
#include "tests/activity/FeedFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace activitytest {
namespace {

// The width over the height of what a picture inks (its opaque part).
double inkAspect(const ui::Image& picture) {
    // Starts inside out, so the first opaque pixel sets all four bounds. Ink in columns 2 to 9 and
    // rows 4 to 7 gives (9 + 1 - 2) / (7 + 1 - 4) = 2.
    int minX = picture.pixelWidth(), minY = picture.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x)
            if (picture.colorAt(x, y).a > 0.5) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // maxX is still -1 when nothing is opaque; the answer is then 0 instead of a division with
    // meaningless bounds.
    return maxX < 0 ? 0 : double(maxX + 1 - minX) / double(maxY + 1 - minY);
}

// The headwear's painted shape over an avatar: as wide for its height as its picture, whatever
// the avatar's size.
void expectAspectKept(const std::shared_ptr<ui::ImageView>& headwear, ui::View& root, double aspect) {
    ASSERT_TRUE(headwear);
    // The view is square while the picture is not, so a picture stretched to fill it would come
    // out with the wrong proportions.
    EXPECT_DOUBLE_EQ(headwear->bounds().width(), headwear->bounds().height());
    const auto ink = uitest::inkOf(headwear, root);
    // Also guards the division below: without ink there is no height to divide by.
    ASSERT_GT(ink.change.pixels, 0);
    const double painted = ink.change.bounds.width() / ink.change.bounds.height();
    // Within 12 percent, as painted edges fall on whole pixels: for an aspect of 1.5 that allows
    // 1.32 to 1.68.
    EXPECT_NEAR(painted, aspect, aspect * 0.12) << ink.change.bounds.width() << " × " << ink.change.bounds.height();
}

class HeadwearTest : public FeedTest {};

TEST_F(HeadwearTest, KeepsItsAspectOnEveryAvatarSize) {
    for (double side : {36.0, 40.0, 45.0, 46.0, 83.0}) {
        const ui::Rect avatar(10, 20, side, side);
        const ui::Rect frame = tq::avatarTagFrameForAvatar(avatar);
        EXPECT_DOUBLE_EQ(frame.width(), frame.height()) << side;
        EXPECT_NEAR(frame.midX(), avatar.midX(), 1e-9) << side;
        EXPECT_GT(frame.width(), side) << side;
        // y grows downwards, so a smaller midY is higher up.
        EXPECT_LT(frame.midY(), avatar.midY()) << side << ": raised over the head";
    }

    auto frames = TQShareFunction::avatarTagImageViewAnimationArray(std::string("gold_ingot"));
    ASSERT_TRUE(frames && !frames->empty());
    const double aspect = inkAspect(*frames->front());
    // A square picture could not tell a kept aspect from a stretched one.
    ASSERT_GT(aspect, 1);

    TQActivityViewModel m;
    m.setNickname(std::string("小明"));
    m.setDetails("北京市·1条评论·刚刚");
    m.setActivityImage(ui::Image::named("theme_dynamic_3.jpg"));
    // A single frame, so what is painted is the very picture whose aspect was measured.
    m.setAvatarTagImageArray(std::vector<ui::ImagePtr>{frames->front()});
    auto row = TQActivityTableViewCell::cellInit();
    ASSERT_TRUE(row);
    row->fillWithViewModel(m, 0);
    row->layoutIfNeeded();
    {
        SCOPED_TRACE("feed row");
        expectAspectKept(row->avatarTagImageView(), *row, aspect);
        if (const char* dir = std::getenv("ACTIVITY_SHOTS")) ui::Renderer::writePNG(*row, std::string(dir) + "/headwear_feed_row.png", 2);
    }

    auto feed = makePage();
    ASSERT_FALSE(feed->activityArr().empty());
    auto activity = feed->activityArr().front();
    // Set on the object in memory and not saved; the page is handed this same object.
    activity->setCreatorAvatarTag("gold_ingot");
    auto page = std::make_shared<TQActivityDetailsViewController>();
    page->setThisActivity(activity);
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(page);
    runFor(1);
    // Layout must be done before the ink is read, as frames are compared with painted pixels.
    window->layoutIfNeeded();
    {
        SCOPED_TRACE("post page");
        expectAspectKept(page->avatarTagImageView(), *page->view(), aspect);
        if (const char* dir = std::getenv("ACTIVITY_SHOTS"))
            ui::Renderer::writePNG(*page->view(), std::string(dir) + "/headwear_post_page.png", 2);
    }
}

}  // namespace
}  // namespace activitytest
