#include <gtest/gtest.h>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQActivityViewController.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/shell/YVSegmentViewButtonView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/profile/ProfileFixture.h"

namespace profiletest {
namespace {

// Presents what the feed page hands it, as the activity tab's root does.
class FeedOpener : public TQActivityViewControllerDelegate {
public:
    explicit FeedOpener(std::shared_ptr<ui::ViewController> host) : host_(std::move(host)) {}
    bool respondsToPresentViewController() const override { return true; }
    void presentViewController(const std::shared_ptr<ui::ViewController>& controller) override {
        host_->presentViewController(controller, false);
    }

private:
    std::shared_ptr<ui::ViewController> host_;
};

// The user with an avatar and a post of their own, whose page is opened by a tap on its row.
class OwnPostAvatarTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        loadCatalogue();
        guideSeen();
        auto own = openOwn();
        own->uploadAvatarImage(ui::Image::named("theme_dynamic_2.jpg"));
        runFor(2);
        avatarUrl = TQCustomUser(me).avatarUrl().value_or("");
        ASSERT_FALSE(avatarUrl.empty());
        post("带头像的动态");
    }

    // The page the tap on the first row of `table` presented over the window's screens.
    std::shared_ptr<TQActivityDetailsViewController> tapFirstRow(const std::shared_ptr<ui::TableView>& table) {
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath(ui::IndexPath{0, 0});
        EXPECT_TRUE(cell);
        if (!cell) return nullptr;
        EXPECT_TRUE(ui::TouchSimulator::tap(cell));
        runFor(2);
        return std::dynamic_pointer_cast<TQActivityDetailsViewController>(
            window->rootViewController()->presentedViewController());
    }

    // The header shows the avatar's picture, loaded from its URL, not the placeholder.
    void expectAvatar(const std::shared_ptr<TQActivityDetailsViewController>& page) {
        ASSERT_TRUE(page);
        const auto& head = page->headPhoto();
        EXPECT_EQ(kinds::RemoteImageView::imageURL(head), avatarUrl);
        ASSERT_TRUE(head->image());
        for (const char* placeholder : {"mine_head-image_male", "mine_head-image_female"})
            EXPECT_NE(head->image()->surface(), ui::Image::named(placeholder)->surface()) << placeholder;
    }

    std::string avatarUrl;
};

TEST_F(OwnPostAvatarTest, TheOwnPostPageShowsTheAvatarFromTheProfileAndTheFeed) {
    // From 我的 → 动态.
    own->activityDataRefresh();
    runFor(1);
    ASSERT_TRUE(ui::TouchSimulator::tap(own->selectActivityButton()));
    runFor(1);
    auto fromProfile = tapFirstRow(own->userActivityTableView());
    {
        SCOPED_TRACE("from the profile");
        expectAvatar(fromProfile);
    }
    ASSERT_TRUE(ui::TouchSimulator::tap(fromProfile->back()));
    runFor(2);

    // From the feed.
    auto bar = std::make_shared<YVSegmentViewButtonView>(ui::Rect(0, 20, 320, 44));
    bar->setScrollViewSelectedButtonId(TQActivityViewController::kGlobalViewTag);
    auto feed = std::make_shared<TQActivityViewController>();
    auto opener = std::make_shared<FeedOpener>(feed);
    feed->setViewTag(TQActivityViewController::kGlobalViewTag);
    feed->setButtonView(bar);
    feed->setDelegate(opener);
    window->setRootViewController(feed);
    feed->defaultRefreshForLocation(false);
    runFor(1);
    ASSERT_FALSE(feed->activityArr().empty());
    ASSERT_EQ(feed->activityArr().front()->activityContent(), "带头像的动态");
    SCOPED_TRACE("from the feed");
    expectAvatar(tapFirstRow(feed->activityTableView()));
}

}  // namespace
}  // namespace profiletest
