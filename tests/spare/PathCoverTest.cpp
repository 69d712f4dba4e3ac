/*
 * Tests a cover whose banner stretches, blurs and feeds a water-drop refresh as a list is pulled.
 * A scroll offset goes in through the scroll callback, becomes an adjusted offset with 0 at rest,
 * and from there sets the banner frame, image position, blur, avatar block and drop. When the drop
 * triggers, the cover calls the host's refresh handler, and the host answers with stopRefresh. The
 * drag callbacks tell the cover whether a finger is down, which decides when its refresh flags may
 * be cleared.
 */
#include <gtest/gtest.h>

#include "app/spare/cover/XHPathCover.h"
#include "platform/ui/app/Device.h"
#include "tests/spare/SpareShots.h"

namespace {

constexpr double W = 320, H = 250;

// The cover sits in a host view because its refresh handler is not called without a superview, as
// a test further down shows.
class PathCoverTest : public testenv::Test {
protected:
    void SetUp() override {
        cover = XHPathCover::initWithFrame(ui::Rect(0, 0, W, H));
        host = std::make_shared<ui::View>(ui::Rect(0, 0, W, 480));
        host->addSubview(cover);
        cover->handleRefreshEvent = [this] { ++refreshes; };
    }
    // The host's scroll view at a content offset; on the default system 7 or later a content
    // offset of −64 is the resting state.
    void scrollTo(double adjusted) {
        // Tests speak in adjusted offsets: −40 here becomes a content offset of −104, to which the
        // cover adds 64 again. The scroll view has no delegate set, so the callback is made by
        // hand.
        scroll->setContentOffset({0, adjusted - 64});
        cover->scrollViewDidScroll(*scroll);
    }

    std::shared_ptr<XHPathCover> cover;
    std::shared_ptr<ui::View> host;
    std::shared_ptr<ui::ScrollView> scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, W, 480));
    int refreshes = 0;
    // Resting y of the avatar block: 250 − 33.33 − 66 = 150.67, where 66 is the avatar's height.
    const double base = H - 100.0 / 3 - 66;
};

TEST_F(PathCoverTest, ViewsAreMadeWhereTheyBelong) {
    EXPECT_EQ(cover->bannerView()->frame(), ui::Rect(0, 0, W, H));
    EXPECT_TRUE(cover->bannerView()->clipsToBounds());
    // The image reaches 170 beyond the banner at the top and bottom, so its centre is the banner's
    // centre, 125. Clipping hides the surplus until the banner stretches.
    EXPECT_EQ(cover->bannerImageView()->frame(), ui::Rect(0, -170, W, H + 340));
    EXPECT_EQ(cover->bannerImageViewWithImageEffects()->frame(), ui::Rect(0, -170, W, H + 340));
    EXPECT_EQ(cover->bannerImageViewWithImageEffects()->alpha(), 0);
    EXPECT_EQ(cover->waterDropRefresh()->frame(), ui::Rect(33, H - 100, 30, 100));
    EXPECT_EQ(cover->showView()->frame(), ui::Rect(0, base, W, 100));
    EXPECT_EQ(cover->avatarButton()->frame(), ui::Rect(15, 0, 66, 66));
    EXPECT_EQ(cover->userNameLabel()->frame(), ui::Rect(93, 0, 207, 34));
    EXPECT_EQ(cover->birthdayLabel()->frame(), ui::Rect(93, 42, 207, 24));
    // The avatar block has to be the last subview so that it is drawn over the banner and the
    // drop.
    EXPECT_EQ(cover->subviews().back(), cover->showView());
}

TEST_F(PathCoverTest, InfoAndImagesChangeOnlyWhatIsGiven) {
    cover->setInfo({{"XHUserName", "林小舟"}, {"XHBirthday", "3月14日"}});
    // A key that is missing leaves its label alone, so the name from the first call must survive
    // this one.
    cover->setInfo({{"XHBirthday", "4月1日"}});
    EXPECT_EQ(cover->userNameLabel()->text(), "林小舟");
    EXPECT_EQ(cover->birthdayLabel()->text(), "4月1日");

    cover->setBackgroundImage(nullptr);
    cover->setAvatarImage(nullptr);
    EXPECT_FALSE(cover->bannerImageView()->image());
    EXPECT_FALSE(cover->avatarButton()->imageForState(ui::ControlState::Normal));
    auto photo = ui::Image::named("theme_channel_1.jpg");
    ASSERT_TRUE(photo);
    cover->setBackgroundImage(photo);
    EXPECT_EQ(cover->bannerImageView()->image(), photo);
    auto blurred = cover->bannerImageViewWithImageEffects()->image();
    ASSERT_TRUE(blurred);
    // Both image views share a frame, so the blurred copy needs the photo's size to lie exactly
    // over it as it fades in.
    EXPECT_EQ(blurred->size(), photo->size());
    cover->setBackgroundImageUrlString("https://example.com/banner.jpg");  // ignored
    EXPECT_EQ(cover->bannerImageView()->image(), photo);
}

// The offsets are applied one after another to the same cover, because some results depend on what
// came before, such as a blur that stays after the pull is over.
struct OffsetCase {
    std::string name;
    std::vector<double> offsets;  // adjusted offsets in order
    ui::Rect banner;
    double imageCentreY;
    double blurAlpha;
};

class PathCoverOffsetTest : public PathCoverTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(PathCoverOffsetTest, BannerStretches) {
    for (double y : GetParam().offsets) scrollTo(y);
    EXPECT_EQ(cover->bannerView()->frame(), GetParam().banner);
    EXPECT_NEAR(cover->bannerImageView()->center().y, GetParam().imageCentreY, 1e-9);
    EXPECT_NEAR(cover->bannerImageViewWithImageEffects()->alpha(), GetParam().blurAlpha, 1e-6);
}

// A pull of 40 moves the banner's top to −40 and makes it 290 high, with the image centre at 145
// and a blur of 40 / 92. The blur stops growing at 80 / 92. Scrolling up leaves the banner's frame
// alone and moves the image by half the offset: 40 gives 125 + 20. In the last case 260 is past
// the height of 250, so the centre stays at the 175 reached at 100.
INSTANTIATE_TEST_SUITE_P(
    Offsets, PathCoverOffsetTest,
    ::testing::Values(OffsetCase{"rest", {0}, {0, 0, W, H}, H / 2, 0},
                      OffsetCase{"pulled_40", {-40}, {0, -40, W, H + 40}, (H + 40) / 2, 40.0 / 92},
                      OffsetCase{"pulled_200_alpha_capped", {-200}, {0, -200, W, H + 200}, (H + 200) / 2, 80.0 / 92},
                      OffsetCase{"up_40_keeps_alpha", {-40, 40}, {0, 0, W, H}, H / 2 + 20, 40.0 / 92},
                      OffsetCase{"up_81_clears_alpha", {-40, 81}, {0, 0, W, H}, H / 2 + 40.5, 0},
                      // at or beyond the banner's height the image stays where it was
                      OffsetCase{"up_past_banner", {100, 260}, {0, 0, W, H}, H / 2 + 50, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(PathCoverTest, ZoomingAndTheSystemVersion) {
    cover->isZoomingEffect = true;
    scrollTo(-40);
    // The scale grows by pull / 170, so a pull of 40 gives about 1.235.
    EXPECT_NEAR(cover->bannerImageView()->transform().a, 1 + 40.0 / 170, 1e-6);
    scrollTo(10);  // the last scale stays
    EXPECT_NEAR(cover->bannerImageView()->transform().a, 1 + 40.0 / 170, 1e-6);

    // The same cover follows the version in force at the time of each callback, so it can be
    // switched in mid-test.
    ui::Device::currentDevice()->setSystemVersion("6.1");
    scroll->setContentOffset({0, -40});
    cover->scrollViewDidScroll(*scroll);
    EXPECT_EQ(cover->offsetY(), -40);  // no 64 added before 7
    ui::Device::currentDevice()->setSystemVersion("8.0");
    scroll->setContentOffset({0, -64});
    cover->scrollViewDidScroll(*scroll);
    EXPECT_EQ(cover->offsetY(), 0);
}

TEST_F(PathCoverTest, ARefreshCycleAsTheHostSeesIt) {
    cover->scrollViewWillBeginDragging(*scroll);
    EXPECT_TRUE(cover->normal());
    scrollTo(-30);
    // The list carries the cover down by 30, and the block moves up by 30 inside it to cancel that
    // out.
    EXPECT_EQ(cover->showView()->frame().y(), base - 30);  // the avatar block stays still on screen
    EXPECT_FLOAT_EQ(cover->waterDropRefresh()->currentOffset(), 30);
    scrollTo(-70);  // the drop's trigger distance
    EXPECT_TRUE(cover->waterDropRefresh()->isRefreshing());
    // The drop reports its trigger with a delay, so the handler's count is read after the clock
    // has run.
    runFor(0.2);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(cover->isRefreshed());

    scrollTo(0);  // back at rest while still touching
    EXPECT_TRUE(cover->paste());
    scrollTo(-30);  // pulling again during the refresh moves the avatar block with the list
    EXPECT_EQ(cover->showView()->frame().y(), base);

    // The refresh ends at once, but the flags wait for the finger. Otherwise the pull still in
    // progress could start the drop again.
    cover->stopRefresh();  // while touching: the drop gets no offsets until touching ends
    EXPECT_TRUE(cover->hasStop());
    EXPECT_FALSE(cover->waterDropRefresh()->isRefreshing());
    scrollTo(-50);
    EXPECT_FLOAT_EQ(cover->waterDropRefresh()->currentOffset(), 0);
    // With deceleration to follow, lifting the finger does not yet end the touch. The end of the
    // deceleration does, and it also clears the four flags.
    cover->scrollViewDidEndDragging(*scroll, true);  // decelerating: still touching
    EXPECT_TRUE(cover->touching());
    cover->scrollViewDidEndDecelerating(*scroll);
    EXPECT_FALSE(cover->touching());
    EXPECT_FALSE(cover->hasStop() || cover->normal() || cover->paste() || cover->isRefreshed());
    scrollTo(-20);
    EXPECT_FLOAT_EQ(cover->waterDropRefresh()->currentOffset(), 20);
}

TEST_F(PathCoverTest, StopUntouchedClearsAtOnceTouchEndInRefreshKeepsFlags) {
    cover->scrollViewWillBeginDragging(*scroll);
    scrollTo(-80);
    // No deceleration follows, so the touch ends here. The running refresh still needs its flags,
    // and they are kept until stopRefresh, which finds no touch and clears them at once.
    cover->scrollViewDidEndDragging(*scroll, false);  // let go while the drop snaps back
    EXPECT_TRUE(cover->normal());                     // refreshing: the flags stay
    runFor(0.3);
    EXPECT_EQ(refreshes, 1);
    cover->stopRefresh();
    EXPECT_FALSE(cover->hasStop() || cover->normal() || cover->isRefreshed());
}

TEST_F(PathCoverTest, WithoutSuperviewRefreshReachesNothingTapsReachTheBanner) {
    auto loose = XHPathCover::initWithFrame(ui::Rect(0, 0, W, H));
    int heard = 0;
    loose->handleRefreshEvent = [&] { ++heard; };
    // Sets the offset directly, well past the 70 that triggers the drop. The drop does start, so
    // the silent handler is due to the missing superview.
    loose->setOffsetY(-64 - 80);
    runFor(0.3);
    EXPECT_TRUE(loose->waterDropRefresh()->isRefreshing());
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(loose->isRefreshed());

    int taps = 0;
    cover->tapGestureRecongnizerHandle();  // no handler: nothing
    cover->handleTapBackgroundImageEvent = [&] { ++taps; };
    cover->tapGestureRecongnizerHandle();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(cover->bannerView()->gestureRecognizers().size(), 1u);
}

TEST_F(PathCoverTest, PaintsTheCoverRestingAndPulled) {
    cover->setBackgroundImage(ui::Image::named("theme_channel_1.jpg"));
    cover->setAvatarImage(ui::Image::named("avator"));
    cover->setInfo({{"XHUserName", "林小舟"}, {"XHBirthday", "3月14日 · 双鱼座"}});
    host->setBackgroundColor(ui::Color::whiteColor());
    scrollTo(0);
    spare_test::paint(*host, env, "path-cover-rest");
    cover->scrollViewWillBeginDragging(*scroll);
    scrollTo(-50);
    // scrollTo informs the cover but moves nothing in the host. Shifting the bounds to −50 does
    // that, and the stretched banner's top, also at −50, then meets the upper edge of the picture.
    host->setBounds(ui::Rect(0, -50, W, 480));  // the list pulled down by 50
    spare_test::paint(*host, env, "path-cover-pulled");
}

}  // namespace
