#include <gtest/gtest.h>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/activity/FeedFixture.h"

namespace activitytest {
namespace {

using ui::KeyboardTester;
using ui::TouchSimulator;

// The feed on screen with the activity page opened from its first row, as a tap on the row does.
class CountsAfterDetailTest : public FeedTest {
protected:
    void SetUp() override {
        FeedTest::SetUp();
        window->makeKeyAndVisible();
        feed = makePage();
        window->setRootViewController(feed);
        runFor(1);
        ASSERT_FALSE(feed->activityArr().empty());
        row = feed->activityArr().front();
        detail = std::make_shared<TQActivityDetailsViewController>();
        detail->setThisActivity(row);
        feed->presentViewController(detail, false);
        runFor(2);
    }

    std::shared_ptr<TQActivityTableViewCell> firstCell() {
        feed->view()->layoutIfNeeded();
        return std::dynamic_pointer_cast<TQActivityTableViewCell>(
            feed->activityTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<TQActivityViewController> feed;
    std::shared_ptr<TQActivity> row;
    std::shared_ptr<TQActivityDetailsViewController> detail;
};

static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The header's details line runs from the location icon to the margin, below the "more"
// button's frame (DetailsLineTest checks it stays clear): a city, a comment count and a time
// are read whole, not cut after the first minute.
TEST_F(CountsAfterDetailTest, TheDetailsLineReachesTheMoreButton) {
    const auto& label = detail->details();
    const ui::Rect line = label->frame();
    EXPECT_DOUBLE_EQ(line.maxX(), window->bounds().width() - 10);
    for (const char* text : {"上海市·1条评论·3分钟前", "香港·99条评论·12小时前", "1条评论·刚刚"})
        EXPECT_LE(ui::textSize(text, label->font()).width, line.width()) << text;
}

// A comment and a like the backend took: the page's header line says so at once, and the feed
// row shows both counts when the user is back, before any reload of the feed.
TEST_F(CountsAfterDetailTest, TheHeaderAndTheFeedRowShowTheConfirmedCounts) {
    const int64_t comments = row->commentNum();
    const int64_t likes = row->likeNum();
    ASSERT_TRUE(contains(detail->details()->text(), std::to_string(comments) + "条评论"));

    ASSERT_TRUE(TouchSimulator::tap(detail->commentButton()));
    runFor(0.5);
    ASSERT_TRUE(KeyboardTester::type("拍得真好"));
    ASSERT_TRUE(KeyboardTester::pressSend());
    runFor(3);
    EXPECT_TRUE(contains(detail->details()->text(), std::to_string(comments + 1) + "条评论")) << detail->details()->text();
    EXPECT_EQ(detail->commentNumLabel()->text(), std::to_string(detail->thisActivity()->comments().size()));

    ASSERT_TRUE(TouchSimulator::tap(detail->likeButton()));
    runFor(2);

    ASSERT_TRUE(TouchSimulator::tap(detail->back()));
    runFor(2);
    ASSERT_FALSE(feed->presentedViewController());
    auto cell = firstCell();
    ASSERT_TRUE(cell);
    EXPECT_TRUE(contains(cell->someActivityInfo()->text(), std::to_string(comments + 1) + "条评论"))
        << cell->someActivityInfo()->text();
    EXPECT_EQ(cell->activityLike()->text(), std::to_string(likes + 1));
    // Shown, not pending: the row's object has nothing of its own to save.
    EXPECT_FALSE(row->isDirty());
}

// A failed comment changes no count anywhere.
TEST_F(CountsAfterDetailTest, AFailedCommentChangesNoCount) {
    const int64_t comments = row->commentNum();
    const std::string before = detail->details()->text();
    service->faults().failNext(backend::errc::kInternal, "records.save");
    ASSERT_TRUE(TouchSimulator::tap(detail->commentButton()));
    runFor(0.5);
    ASSERT_TRUE(KeyboardTester::type("发不出去"));
    ASSERT_TRUE(KeyboardTester::pressSend());
    runFor(3);
    EXPECT_EQ(detail->details()->text(), before);
    EXPECT_EQ(row->commentNum(), comments);
}

}  // namespace
}  // namespace activitytest
