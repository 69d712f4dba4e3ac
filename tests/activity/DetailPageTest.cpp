/*
 * Drives the activity detail page through its public methods and simulated time, with the feed
 * fixture supplying activities. Tests take an activity from a feed page, build a detail page
 * around it or around an id alone, and run it through a non-animated appearance. Time advances
 * only through runFor, so checks made before that call see the page still waiting, and checks
 * after it see the loaded or settled state.
 */
#include <gtest/gtest.h>

#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "tests/activity/FeedFixture.h"

namespace activitytest {
namespace {

class DetailPageTest : public FeedTest {
protected:
    // An empty feed is reported as a failure but still returns null, because a fatal ASSERT cannot
    // be used in a function that returns a value. Tests that dereference the result assert on it
    // first.
    std::shared_ptr<TQActivity> someActivity() {
        auto feed = makePage();
        EXPECT_FALSE(feed->activityArr().empty());
        return feed->activityArr().empty() ? nullptr : feed->activityArr().front();
    }

    // The activity and id are set before view() is called, so they are already in place when the
    // page loads and appears. A null activity is skipped, which leaves the id as the page's only
    // source.
    std::shared_ptr<TQActivityDetailsViewController> open(std::shared_ptr<TQActivity> activity,
                                                          std::optional<std::string> id = std::nullopt) {
        auto page = std::make_shared<TQActivityDetailsViewController>();
        if (activity) page->setThisActivity(activity);
        page->setActivityId(id);
        page->view();
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
        return page;
    }
};

TEST_F(DetailPageTest, TheTitlePillShowsOnlyForAnAuthorWithATitle) {
    auto activity = someActivity();
    ASSERT_TRUE(activity);
    for (const std::string title : {"", "单身贵族"}) {
        SCOPED_TRACE(title);
        activity->setCreatorTitle(title);
        // Each title gets a fresh page, since the activity is changed in place between rounds.
        auto page = open(activity);
        runFor(1);
        if (title.empty())
            EXPECT_EQ(page->userTitlebg()->frame().width(), 0);
        else
            EXPECT_GT(page->userTitlebg()->frame().width(), 8);
    }
}

TEST_F(DetailPageTest, HeaderFollowsTheScrollWithinItsBoundsAndSnaps) {
    auto page = open(someActivity());
    runFor(1);
    auto& table = *page->tableView();
    struct Case {
        double begin, offset, expectAfterScroll, expectAfterRelease;
    } cases[] = {
        {288, -100, 348, 288},  // pulled down: stops at -60, grows to 288 + 60
        {288, 9, 279, 288},     // not far enough up: back to 288
        {288, 10, 278, 91},     // 278 or less: collapses
        {91, -9, 100, 91},      // below 101 snaps back
        {91, -10, 101, 288},    // 101 or more expands
        {91, 50, 91, 91},       // never below 91
    };
    // The snap depends on where the drag began as well as where it ended: 10 points of travel
    // flips the state. From 288, 279 returns and 278 collapses; from 91, 100 returns and 101
    // expands.
    for (const auto& c : cases) {
        // The starting height must be set before the drag begins, so that the drag starts from
        // this case's value and not the previous one's.
        page->topConstraint()->setConstant(c.begin);
        page->scrollViewWillBeginDragging(table);
        table.setContentOffset({0, c.offset});  // the table tells its delegate
        EXPECT_DOUBLE_EQ(page->topConstraint()->constant(), c.expectAfterScroll) << c.begin << " " << c.offset;
        // Over-pulling also rewrites the table's own offset: -100 becomes -60, which matches the
        // 348 limit on the header.
        if (c.offset < -60) {
            EXPECT_DOUBLE_EQ(table.contentOffset().y, -60);
        }
        ui::Point target{0, 0};
        page->scrollViewWillEndDragging(table, {0, 0}, target);
        runFor(0.5);
        EXPECT_DOUBLE_EQ(page->topConstraint()->constant(), c.expectAfterRelease) << c.begin << " " << c.offset;
        table.setContentOffset({0, 0});
    }
}

TEST_F(DetailPageTest, CommentAndReplyAppearWithTheirPushAndAReplyPlaceholder) {
    auto page = open(someActivity());
    runFor(1);
    // Counted after the page has settled, so comments that arrive with loading are not mistaken
    // for the new one.
    const size_t before = page->commentViewModels().size();
    const int64_t pushesBefore = pushCount();
    page->commentActivity(nullptr);
    ASSERT_TRUE(page->key());
    page->key()->textView()->setText("你好");
    // Hiding the keyboard view is what submits the typed text; the emptied text view is checked
    // below.
    page->keyBoardViewHide(*page->key(), page->key()->textView());
    runFor(1);
    ASSERT_EQ(page->commentViewModels().size(), before + 1);
    EXPECT_TRUE(page->commentViewModels().back().isSelf());
    EXPECT_EQ(page->shownComments().size(), page->commentViewModels().size());
    EXPECT_TRUE(page->noticeImageView()->isHidden());
    EXPECT_EQ(page->commentNumLabel()->text(), std::to_string(page->thisActivity()->comments().size()));
    EXPECT_GT(pushCount(), pushesBefore);
    EXPECT_EQ(page->key()->textView()->text(), "");
}

TEST_F(DetailPageTest, OpenedByIdActsOnlyOnceLoaded) {
    auto activity = someActivity();
    ASSERT_TRUE(activity);
    auto page = open(nullptr, activity->objectId());
    // No time has run since opening, so the activity is not there yet and every action must be
    // disabled.
    EXPECT_FALSE(page->commentButton()->isEnabled());
    EXPECT_FALSE(page->likeButton()->isEnabled());
    EXPECT_FALSE(page->chatButton()->isEnabled());
    EXPECT_FALSE(page->more()->isEnabled());
    runFor(1);
    ASSERT_TRUE(page->thisActivity());
    EXPECT_TRUE(page->commentButton()->isEnabled());
    EXPECT_TRUE(page->more()->isEnabled());
    EXPECT_EQ(page->activityContentLabel()->text(), activity->activityContent().value_or(""));

    // An id that matches nothing leaves the page without an activity, and the comment button stays
    // disabled even after the wait.
    auto missing = open(nullptr, std::string("nope"));
    runFor(1);
    EXPECT_FALSE(missing->thisActivity());
    EXPECT_FALSE(missing->commentButton()->isEnabled());
}

TEST_F(DetailPageTest, ReportReasonsOnceThenRefused) {
    auto page = open(someActivity());
    runFor(1);
    page->deleteActivityAction(nullptr);
    auto sheet = page->activityReportActionSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->numberOfButtons(), 6);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "色情");
    EXPECT_EQ(sheet->buttonTitleAtIndex(5), "取消");
    // Indexes 0 to 4 are reasons and 5 cancels, so 2 files a report.
    page->didDismissWithButtonIndex(*sheet, 2);
    EXPECT_EQ(page->thisActivity()->isReport(), 1);
    // Keeping the first sheet lets the second attempt be checked by identity: a new sheet would
    // compare unequal.
    auto again = sheet;
    page->deleteActivityAction(nullptr);
    EXPECT_EQ(page->activityReportActionSheet(), again);  // banner instead of a new sheet
}

}  // namespace
}  // namespace activitytest
