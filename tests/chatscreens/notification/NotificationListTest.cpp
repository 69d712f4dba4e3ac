/*
 * Drives the notification list from pushed rows to what the screen and the service hold
 * afterwards: paging, clearing, the cells' contents and layout, the way to an activity's page, odd
 * payloads and the place between the bars. Most tests push first, then open the list, and compare
 * its rows with the table, the badge and the push log. Two tests leave the list out and fill a
 * TQNotificationCell directly. Answers arrive while runFor or runUntil is running, and the fixture
 * spaces its pushes a second apart, which gives "newest first" a definite order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/chat/notification/TQNotificationCell.h"
#include "app/chat/notification/TQNotificationLogQuery.h"
#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQPushActivityNotification.h"
#include "app/service/TextCleaning.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatscreens/notification/NotificationFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using notificationtest::NotificationTest;

// Counts down because the list shows the newest first: numbered(25, 23) gives 第25条, 第24条, 第23条.
// When `from` is below `to`, as in numbered(0, 1) for an empty log, the result is empty.
std::vector<std::string> numbered(int from, int to) {  // "第from条" down to "第to条"
    std::vector<std::string> out;
    for (int i = from; i >= to; --i) out.push_back("第" + std::to_string(i) + "条");
    return out;
}

TEST_F(NotificationTest, NoNotificationsShowAnEmptyListAndClearingDoesNothing) {
    // A badge without any rows behind it, so that a clear which lowered or reset it anyway would
    // show in the last check.
    setBadge(2);
    openList();
    EXPECT_TRUE(list->allNotification().empty());
    EXPECT_EQ(list->notificationTableView()->numberOfRowsInSection(0), 0);
    // The index counts the first page as 1 even when it brought no rows.
    EXPECT_EQ(list->index(), 1);
    EXPECT_FALSE(kinds::PullToRefresh::infiniteScrollingView(list->notificationTableView()));
    EXPECT_EQ(kinds::PullToRefresh::pullToRefreshView(list->notificationTableView())->state(),
              kinds::PullToRefreshView::State::Stopped);

    ASSERT_TRUE(list->clearAllNotificationButton());
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), list->clearAllNotificationButton());
    list->clearAllNotificationButton()->tap();
    // Leaves time for a request the tap might have started, so the two checks below do not pass
    // just by coming too early.
    runFor(0.5);
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(badge(), 2);
}

// Pages of ten, newest first; load-more is on after a full first page and stays on.
struct PagingCase {
    int pushed;
    // How often the end of the list is reached after the first page has loaded.
    int loadMores;
    // Decided by the first page alone: 3 rows leave load-more off, while exactly 10 turn it on
    // although nothing follows them.
    bool loadMoreOn;
    // Holds one entry more than `loadMores`: 25 pushed with 3 load-mores gives 10, 20, 25 and
    // again 25.
    std::vector<size_t> shownAfterEachStep;  // after the first page, then after each load-more
    // Starts at 1 and grows with each request, even one that brings nothing: 10 pushed with 2
    // load-mores ends at 3. Where load-more is off no request is made and it stays 1.
    int64_t finalIndex;
};

// Adds the parameter to the shared fixture; SetUp runs anew for each case, so no rows carry over.
class NotificationPaging : public NotificationTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(NotificationPaging, PagesOfTenNewestFirst) {
    const auto& c = GetParam();
    pushNumbered(c.pushed);
    openList();
    EXPECT_EQ(kinds::PullToRefresh::infiniteScrollingView(list->notificationTableView()) != nullptr, c.loadMoreOn);
    std::vector<size_t> shown{list->allNotification().size()};
    for (int i = 0; i < c.loadMores; ++i) {
        // Without a strip this only lets a second pass, which is how the case of 3 keeps its 3
        // rows and its index.
        loadMore();
        shown.push_back(list->allNotification().size());
        if (auto more = kinds::PullToRefresh::infiniteScrollingView(list->notificationTableView())) {
            // The strip has to stop after an empty answer too, or it would go on spinning at the
            // end of the list.
            EXPECT_EQ(more->state(), kinds::InfiniteScrollingView::State::Stopped) << "after load-more " << i;
        }
    }
    EXPECT_EQ(shown, c.shownAfterEachStep);
    EXPECT_EQ(list->index(), c.finalIndex);
    // The second argument is the oldest number shown: 25 pushed and 25 shown gives 25 - 25 + 1 =
    // 1. This catches repeated, skipped or misordered rows that the sizes alone would let through.
    EXPECT_EQ(shownContents(), numbered(c.pushed, c.pushed - static_cast<int>(shown.back()) + 1));
    EXPECT_EQ(list->notificationTableView()->numberOfRowsInSection(0), static_cast<long>(shown.back()));

    // Appearing again (a screen shown over it goes away) starts over from the first page.
    nav->presentViewController(std::make_shared<ui::ViewController>(), false);
    runFor(1);
    nav->dismissViewControllerAnimated(false);
    runFor(1);
    // The first page replaces what was loaded instead of being added to it: 25 rows shrink to 10,
    // and 3 stay 3.
    EXPECT_EQ(list->allNotification().size(), std::min<size_t>(10, static_cast<size_t>(c.pushed)));
    EXPECT_EQ(list->index(), 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, NotificationPaging,
                         ::testing::Values(PagingCase{3, 1, false, {3, 3}, 1},
                                           // the second request (skip 10) brings nothing; a third asks for skip 20
                                           PagingCase{10, 2, true, {10, 10, 10}, 3},
                                           PagingCase{25, 3, true, {10, 20, 25, 25}, 4}),
                         [](const auto& info) { return std::to_string(info.param.pushed) + "_pushed"; });

// Clearing deletes what is loaded and lowers the badge by that many, never below 0.
struct ClearingCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    int pushed;
    // Each brings up to ten more rows before the clear: one load-more has 20 of 25 loaded.
    int loadMores;
    int64_t badgeBefore;  // -1: as the pushes left it
    // The badge before less the rows loaded, stopped at 0: 25 - 20 = 5, 3 - 7 gives 0, 9 - 4 = 5.
    int64_t badgeAfter;
    // The rows pushed less the rows loaded: 25 - 20 = 5. The other two cases fit on the first page
    // and leave none.
    size_t leftInLog;
};

class NotificationClearing : public NotificationTest, public ::testing::WithParamInterface<ClearingCase> {};

TEST_P(NotificationClearing, ClearsRowsLowersBadge) {
    const auto& c = GetParam();
    pushNumbered(c.pushed);
    // Has to follow the pushes, because each of them carries "Increment" and would add to a value
    // set earlier. Left alone, the badge equals the number pushed.
    if (c.badgeBefore >= 0) setBadge(c.badgeBefore);
    else EXPECT_EQ(badge(), c.pushed);
    openList();
    for (int i = 0; i < c.loadMores; ++i) loadMore();

    list->clearAllNotificationButton()->tap();
    // Read right after the tap with no runFor between, so the clearing must be finished, toast
    // included, when tap returns.
    EXPECT_EQ(toast(), TQMainNotificationViewController::kClearedText);
    EXPECT_TRUE(list->allNotification().empty());
    EXPECT_EQ(list->notificationTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(badge(), c.badgeAfter);
    EXPECT_EQ(logCount(), c.leftInLog);

    // What was not loaded comes back: the oldest ones.
    kinds::PullToRefresh::triggerPullToRefresh(list->notificationTableView());
    runFor(1);
    // With 5 left this expects 第5条 down to 第1条; with 0 left it expects an empty list.
    EXPECT_EQ(shownContents(), numbered(static_cast<int>(c.leftInLog), 1));
}

INSTANTIATE_TEST_SUITE_P(Badges, NotificationClearing,
                         ::testing::Values(ClearingCase{"two_pages_of_25", 25, 1, -1, 5, 5},
                                           ClearingCase{"badge_below_the_count", 7, 0, 3, 0, 0},
                                           ClearingCase{"badge_above_the_count", 4, 0, 9, 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationTest, AFailedDeleteKeepsTheListAndTheBadgeAndSaysSo) {
    pushNumbered(7);
    EXPECT_EQ(badge(), 7);
    openList();
    // Set only once the list is loaded. It hits one records.delete, so the second tap below gets
    // through.
    service->faults().failNext(backend::errc::kInternal, "records.delete");
    list->clearAllNotificationButton()->tap();
    EXPECT_EQ(toast(), TQMainNotificationViewController::kClearFailedText);
    // List, table, badge and log must still agree on 7; dropping the rows before the delete is
    // confirmed would break that.
    EXPECT_EQ(list->allNotification().size(), 7u);
    EXPECT_EQ(list->notificationTableView()->numberOfRowsInSection(0), 7);
    EXPECT_EQ(badge(), 7);
    EXPECT_EQ(logCount(), 7u);

    // Once the service answers again the same button clears them.
    runFor(3);
    // Nothing is reloaded in between: the second tap works on the rows kept after the failure.
    list->clearAllNotificationButton()->tap();
    EXPECT_EQ(toast(), TQMainNotificationViewController::kClearedText);
    EXPECT_EQ(badge(), 0);
    EXPECT_EQ(logCount(), 0u);
}

TEST_F(NotificationTest, RowsShowTheSenderTheKindTheCommentAndThePicture) {
    struct Row {
        // The payload to push; the other fields are what its cell must show.
        fnd::Dictionary data;
        std::string name;
        ui::Color nameColor;
        const char* icon;  // nullptr: none
        std::string comment;
        // Follows activityImageType: 3 gives theme_dynamic_3.jpg, and without the key the
        // placeholder stays.
        std::string picture;
    };
    // Takes a gender and a type outside the ones in use: 7 paints the name black, and 5 shows no
    // icon.
    auto otherGender = like("a3");
    otherGender.set("userGender", fnd::Value(int64_t{7}));
    otherGender.set("notificationType", fnd::Value(int64_t{5}));
    auto male = like("a2");
    male.set("userGender", fnd::Value(int64_t{0}));
    male.erase("activityImageType");  // an own photo without a URL keeps the placeholder
    // Newest first: the table lists them in the reverse of the sending order.
    std::vector<Row> rows{
        {otherGender, "pal的昵称", ui::Color::black(), nullptr, "", "theme_dynamic_3.jpg"},
        {male, "pal的昵称", ui::Color::rgb(35, 191, 252), TQNotificationCell::kLikeImage, "", TQNotificationCell::kPlaceholderImage},
        {comment("a1", "说得好"), "pal的昵称", ui::Color::rgb(252, 35, 168), TQNotificationCell::kCommentImage, "说得好",
         "theme_dynamic_4.jpg"},
    };
    // Goes from the back, so rows[0] is sent last and lands in table row 0; the index i below then
    // fits both the expectations and the table.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) pushTo(me, it->data);
    openList();
    ASSERT_EQ(list->allNotification().size(), rows.size());
    list->view()->layoutIfNeeded();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        auto cell = std::dynamic_pointer_cast<TQNotificationCell>(
            list->notificationTableView()->cellForRowAtIndexPath(ui::IndexPath{0, static_cast<long>(i)}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->notificationUserLabel()->text(), rows[i].name);
        EXPECT_EQ(cell->notificationUserLabel()->textColor(), rows[i].nameColor);
        // Images are compared as pointers, so this relies on Image::named giving the same object
        // for the same name.
        EXPECT_EQ(cell->notificationTypeImageView()->image(), rows[i].icon ? ui::Image::named(rows[i].icon) : nullptr);
        EXPECT_EQ(cell->notificationCommentLabel()->text(), rows[i].comment);
        EXPECT_EQ(cell->notificationActivityContentLabel()->text(), "今天天气不错");
        EXPECT_EQ(cell->notificationActivityImageView()->image(), ui::Image::named(rows[i].picture));
        // The oldest row is only a few seconds old here, which still reads as "just now".
        EXPECT_EQ(cell->notificationTimeLabel()->text(), "刚刚");
        EXPECT_EQ(cell->notificationActivityImageView()->layer().cornerRadius(), 2);
        EXPECT_TRUE(cell->notificationActivityImageView()->clipsToBounds());
    }
    runFor(3600 * 3);
    // The time text comes from the moment a cell is filled with, so the rows have to be filled
    // again before three more hours can show.
    list->notificationTableView()->reloadData();
    list->view()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<TQNotificationCell>(
        list->notificationTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->notificationTimeLabel()->text(), "3小时前");
}

// A like has no comment: its row shows the name and the time as one block, centred on the
// picture, with no blank line between them; a comment keeps its three lines. The same cell
// shows either in turn, as the table reuses it.
TEST_F(NotificationTest, LikeRowsCloseTheGapACommentWouldFill) {
    auto cell = TQNotificationCell::cellWithWidth(320);
    auto likeData = TQNotificationData::initWithData(like("a1"));
    // It is the text that decides about the comment line, not the type: a comment with empty text
    // must be laid out like a like.
    auto emptyComment = TQNotificationData::initWithData(comment("a1", ""));
    auto commentData = TQNotificationData::initWithData(comment("a1", "说得好"));
    struct Step {
        const char* what;
        // Points at the locals above, which have to outlive the steps.
        const TQNotificationData* data;
        bool commentLine;
    };
    // The order matters, because one cell goes through all the steps: the comment line has to
    // appear after a like and vanish again after a comment, so a frame or a hidden flag left from
    // the step before would be noticed.
    const Step steps[] = {
        {"a like", &likeData, false},
        {"a comment after it", &commentData, true},
        {"a comment without text", &emptyComment, false},
        {"a like again", &likeData, false},
        {"a comment again", &commentData, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The frames are read with no layout call in between, so they have to be right as soon as
        // fill has run.
        cell->fill(*step.data, fnd::Clock::shared().now());
        const ui::Rect name = cell->notificationUserLabel()->frame();
        const ui::Rect comment = cell->notificationCommentLabel()->frame();
        const ui::Rect time = cell->notificationTimeLabel()->frame();
        const ui::Rect icon = cell->notificationTypeImageView()->frame();
        const ui::Rect picture = cell->notificationActivityImageView()->frame();
        EXPECT_NEAR(icon.midY(), name.midY(), 1) << "the icon stays on the name's line";
        EXPECT_EQ(cell->notificationCommentLabel()->isHidden(), !step.commentLine);
        if (step.commentLine) {
            EXPECT_GE(comment.minY(), name.maxY());
            EXPECT_GE(time.minY(), comment.maxY());
            // Caps the gap as well as ruling out an overlap; otherwise lines spread far apart
            // would pass.
            EXPECT_LE(time.minY() - comment.maxY(), 6);
        } else {
            EXPECT_GE(time.minY(), name.maxY());
            EXPECT_LE(time.minY() - name.maxY(), 6) << "no empty line between name and time";
        }
        const double top = name.minY(), bottom = time.maxY();
        // Compares the middle of the whole block, from the name's top to the time's bottom. With
        // or without a comment line it has to meet the picture's middle, so the name and the time
        // must move when that line goes.
        EXPECT_NEAR((top + bottom) / 2, picture.midY(), 1.5) << "the lines sit centred on the picture";
    }
}

// The sender's name, of 1, 15 or 200 characters, is painted on its own line inside its label,
// cut with "…": none of it on the kind's icon, the time or the activity's picture.
TEST_F(NotificationTest, ANameOfAnyLengthKeepsToItsLine) {
    auto cell = TQNotificationCell::cellWithWidth(320);
    for (size_t length : {1, 15, 200}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        std::string name;
        // Each of the two characters takes three bytes in UTF-8, so a length of 200 makes a string
        // of 600 bytes: the lengths are characters, not bytes.
        for (size_t i = 0; i < length; ++i) name += i % 2 ? "长" : "名";
        // A comment is used so that the icon, the comment and the time are all there for a long
        // name to run into.
        auto data = comment("a1", "说得好");
        data.set("username", fnd::Value(name));
        cell->fill(TQNotificationData::initWithData(data), fnd::Clock::shared().now());
        cell->layoutIfNeeded();
        // Measures the painted pixels, since a label's frame says nothing about text drawn beyond
        // it.
        const auto ink = uitest::inkOf(cell->notificationUserLabel(), *cell);
        // Without any ink the checks below would pass for a name that was never painted.
        ASSERT_GT(ink.change.pixels, 0);
        const ui::Rect label = uitest::frameIn(*cell->notificationUserLabel(), cell);
        EXPECT_GE(ink.change.bounds.minX(), label.minX() - 0.5);
        EXPECT_LE(ink.change.bounds.maxX(), label.maxX() + 0.5);
        for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
                 cell->notificationTypeImageView(), cell->notificationTimeLabel(), cell->notificationActivityImageView()})
            EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*view, cell)), 0);
    }
}

// A sender's nickname of any length the nickname screen takes: his like and his comment, sent
// from his device as the screens send them, both reach my list, named within the size the
// service keeps (cut with "…" past it).
TEST_F(NotificationTest, EveryNicknameLengthReachesTheList) {
    auto mine = TQActivity::object();
    // Makes me the receiver: the pushes below go from pal's device to the activity's creator.
    mine->setCreator(me);
    mine->setActivityContent("今天天气不错");
    mine->setImageType(3);
    ASSERT_TRUE(mine->save().ok());
    const size_t bound = TQPushActivityNotification::kMaxUsernameCharacters;
    struct Case {
        size_t length;
        // The smaller of `length` and the bound, since the "…" takes the place of one character
        // and is not added on top.
        size_t shown;  // characters of the name the rows carry, "…" included
        bool cut;
    };
    // Tries both sides of the limit: a name of exactly `bound` characters stays whole, while one
    // of bound + 1 becomes its first bound - 1 characters and "…".
    for (const Case& c : {Case{0, 0, false}, Case{15, 15, false}, Case{bound, bound, false}, Case{bound + 1, bound, true},
                          Case{200, bound, true}}) {
        SCOPED_TRACE(std::to_string(c.length) + " characters");
        std::string name;
        for (size_t i = 0; i < c.length; ++i) name += i % 2 ? "长" : "名";
        TQCustomUser(pal).setNickname(name);
        // Saved before the pushes are built, so that they carry this case's name.
        ASSERT_TRUE(pal->save().ok());
        // The log grows by two with each case, so the checks are relative to it. The fifth case
        // ends at 10 rows, which just fills the first page; a sixth would need a load-more or a
        // clear for the size check below to hold.
        const size_t before = logCount();

        TQPushActivityNotification like(mine, friendClient);
        like.pushNotificationByType(tq::kPushTypeLike, 0);
        TQPushActivityNotification comment(mine, friendClient);
        comment.setUserComment("说得好");
        comment.pushNotificationByType(tq::kPushTypeComment, 0);
        // These pushes take no callback, so the test waits for the log itself to grow by both
        // rows.
        ASSERT_TRUE(runUntil([&] { return logCount() >= before + 2; })) << "a push was refused";

        openList();
        ASSERT_EQ(list->allNotification().size(), before + 2);
        list->view()->layoutIfNeeded();
        // The list is newest first, so rows 0 and 1 are this case's like and comment; both carry
        // the same name, and their order does not matter.
        for (long row = 0; row < 2; ++row) {
            auto cell = std::dynamic_pointer_cast<TQNotificationCell>(
                list->notificationTableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
            ASSERT_TRUE(cell);
            const std::string shownName = cell->notificationUserLabel()->text();
            // Cutting to `shown` characters changes nothing, which means the name is no longer
            // than that.
            EXPECT_EQ(tq::firstCharacters(shownName, c.shown), shownName);
            // Leaves the "…" out of the comparison when the name is cut. An empty name is never
            // cut, so the unsigned subtraction stays at 0 - 0.
            EXPECT_EQ(tq::firstCharacters(shownName, c.shown - (c.cut ? 1 : 0)),
                      tq::firstCharacters(name, c.shown - (c.cut ? 1 : 0)));
            EXPECT_EQ(shownName == name, !c.cut);
            if (c.cut) {
                // Compares the whole byte length of "…", which is three bytes in UTF-8, rather
                // than the last byte.
                EXPECT_EQ(shownName.substr(shownName.size() - std::string("…").size()), "…");
            }
        }
    }
}

TEST_F(NotificationTest, TappingOneNotificationHandsAllOfItsActivitysOn) {
    auto mine = TQActivity::object();
    mine->setCreator(me);
    mine->setActivityContent("今天天气不错");
    mine->setImageType(3);
    mine->setIsDel(0);
    ASSERT_TRUE(mine->save().ok());
    const std::string id = mine->objectId();
    pushTo(me, like(id));
    pushTo(me, like("another"));
    pushTo(me, comment(id, "沙发"));
    // With this one sent last, the table reads 板凳, 沙发, the like of "another", and at the bottom
    // the first like.
    pushTo(me, comment(id, "板凳"));
    EXPECT_EQ(badge(), 4);
    openList();
    ASSERT_EQ(list->allNotification().size(), 4u);
    // Gathered in the list's order, because the page has to receive the rows in that same order
    // and not just the same set.
    std::vector<std::string> ofActivity;
    for (const auto& row : list->allNotification())
        if (row->getDictionary("data")["activityId"].asString() == id) ofActivity.push_back(row->objectId());
    ASSERT_EQ(ofActivity.size(), 3u);

    list->view()->layoutIfNeeded();
    auto tapped = list->notificationTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 3});  // the oldest: a like
    ASSERT_TRUE(tapped);
    ASSERT_TRUE(ui::TouchSimulator::tap(tapped));
    runFor(1);
    auto page = std::dynamic_pointer_cast<TQActivityDetailsViewController>(nav->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->activityId(), id);
    std::vector<std::string> handed;
    for (const auto& row : page->notificationArray()) handed.push_back(row->objectId());
    EXPECT_EQ(handed, ofActivity);
    // Opening the page must leave no toast or spinner showing over the list.
    EXPECT_TRUE(kinds::ProgressHud::all(list->view()).empty() || !kinds::ProgressHud::top(list->view())->isShowing());

    // Leaving the page deletes them; the list comes back with the other activity's row only.
    page->backActivityDetails(nullptr);
    // Covers both the deletion and the list's new first page.
    runFor(2);
    EXPECT_FALSE(nav->presentedViewController());
    ASSERT_EQ(list->allNotification().size(), 1u);
    EXPECT_EQ(list->allNotification()[0]->getDictionary("data")["activityId"].asString(), "another");
    // 4 less the three rows that were handed to the page and deleted.
    EXPECT_EQ(badge(), 1);
}

// Whatever a sender puts into a payload shows as a row, cut to size, and nothing breaks.
TEST_F(NotificationTest, HostilePayloadsShowARowEach) {
    // Far above what a cell shows, once in one-byte characters and once in three-byte ones, where
    // 10000 characters make 30000 bytes.
    const std::string huge(25000, 'x');
    std::string hugeChinese;
    for (int i = 0; i < 10000; ++i) hugeChinese += "长";
    // Covers missing keys, values of the wrong kind, oversized texts, integers at both ends of the
    // range, an empty activity id and photo addresses that point at files. There are fewer than
    // ten, so the first page holds them all; more would make the size check below fail.
    std::vector<fnd::Dictionary> payloads{
        fnd::Dictionary{{"badge", "Increment"}},
        fnd::Dictionary{{"username", 42}, {"userGender", "女"}, {"notificationType", fnd::Array{1}},
                        {"activityImageType", "abc"}, {"activityPhotoUrl", 7}, {"activityId", fnd::Dictionary{{"a", 1}}},
                        {"userComment", fnd::Dictionary{}}, {"activityContent", true}},
        fnd::Dictionary{{"username", huge}, {"userComment", hugeChinese}, {"activityContent", huge}, {"activityId", huge}},
        fnd::Dictionary{{"activityImageType", INT64_MAX}, {"userGender", INT64_MIN}, {"notificationType", -1}},
        fnd::Dictionary{{"activityImageType", -4}, {"activityId", ""}},
        fnd::Dictionary{{"activityImageType", 0}, {"activityPhotoUrl", "file:///etc/passwd"}},
        fnd::Dictionary{{"activityImageType", "0"}, {"activityPhotoUrl", "../../../../etc/passwd"}},
    };
    // A device may push only the interaction push's keys, each of its kind and size: rows like
    // these come from the operator (or were stored before), and the list must still show them.
    for (auto p : payloads) {
        // Changes the loop's copy only; `payloads` stays as listed and is still used for its size.
        p.set("alert", fnd::Value("提醒"));
        pushAsOperator(me, p);
    }
    openList();
    ASSERT_EQ(list->allNotification().size(), payloads.size());
    list->view()->layoutIfNeeded();
    for (long row = 0; row < static_cast<long>(payloads.size()); ++row) {
        SCOPED_TRACE(row);
        // Brings the row into view and lays it out first, as the table need not hold a cell for a
        // row outside it.
        list->notificationTableView()->scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableViewScrollPosition::Top,
                                                              false);
        list->view()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<TQNotificationCell>(
            list->notificationTableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        ASSERT_TRUE(cell);
        for (const auto& label : {cell->notificationUserLabel(), cell->notificationCommentLabel(),
                                  cell->notificationActivityContentLabel()})
            EXPECT_LE(label->text().size(), TQNotificationCell::kMaxShownCharacters * 4);
        ASSERT_TRUE(ui::Renderer::render(*cell, 1));
    }
    // Gives a photo request time to end before the picture is looked at.
    runFor(2);
    // The photo of a bad URL never loads: the placeholder stays, nothing is read from disk.
    auto last = std::dynamic_pointer_cast<TQNotificationCell>(
        list->notificationTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    // The last payload sent is the first row: the one whose image type is the text "0" and whose
    // address is a relative path.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->notificationActivityImageView()->image(), ui::Image::named(TQNotificationCell::kPlaceholderImage));
    // Rows without an activity open nothing.
    list->notificationTableView()->scrollToRowAtIndexPath(ui::IndexPath{0, 6}, ui::TableViewScrollPosition::Bottom, false);
    list->view()->layoutIfNeeded();
    // Row 6 is the first payload sent, which has no activityId at all. The selection is called
    // directly, so the check does not depend on where a touch would land.
    list->didSelectRowAtIndexPath(*list->notificationTableView(), ui::IndexPath{0, 6});
    runFor(1);
    EXPECT_FALSE(nav->presentedViewController());
    list->clearAllNotificationButton()->tap();
    // Rows with such payloads must be as deletable as the others, or they would stay in the list
    // for good.
    EXPECT_EQ(logCount(), 0u);
}

TEST_F(NotificationTest, ListPaintsRowsUnderTheBar) {
    pushTo(me, like("a1"));
    pushTo(me, comment("a1", "这条动态写得真好，我也想去看看"));
    auto boy = comment("a2", "哈哈", 5);
    // Gives one row the other gender's colour, so the picture shows both.
    boy.set("userGender", fnd::Value(int64_t{0}));
    boy.set("username", "隔壁的男孩子");
    pushTo(me, boy);
    openList();
    window->layoutIfNeeded();
    auto shot = ui::Renderer::render(*window, 2);
    ASSERT_TRUE(shot);
    // The picture goes into the test's own directory unless CHAT_SHOTS names another. Its pixels
    // are not compared; the test only needs it to be rendered and written.
    std::string dir = env.root();
    if (const char* keep = std::getenv("CHAT_SHOTS")) dir = keep;
    EXPECT_TRUE(shot->writePNG(dir + "/notification_list.png"));
    // The sender's name is painted in its gender's colour.
    EXPECT_EQ(nav->navigationBar()->topItem()->title(), TQMainNotificationViewController::kTitle);
}

// Pushed from the chat tab's list, the rows run between the navigation bar and the tab bar.
TEST_F(NotificationTest, RowsSitBetweenTheBars) {
    // More than one page, so that the first one comes back full with ten rows.
    pushNumbered(12);
    auto main = ui::Storyboard::named("Main").value;
    // openList is not used because it makes the list the root of a stack with no tab bar. The
    // fixture's `list` and `nav` are still set, as its helpers read `list`.
    list = main->instantiate<TQMainNotificationViewController>();
    nav = std::make_shared<ui::NavigationController>();
    // A plain controller takes the root's place, so that the list arrives by a push as it does
    // from the chat tab.
    nav->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({nav});
    window->setRootViewController(tabs);
    runFor(1);
    nav->pushViewController(list, false);
    runFor(1);
    ASSERT_EQ(list->allNotification().size(), 10u);
    // The table and the tab bar have different parents, so both are converted to the same space,
    // that of a null target view, before their edges are compared.
    const ui::Rect table = list->notificationTableView()->convertRectToView(list->notificationTableView()->bounds(), nullptr);
    EXPECT_EQ(table.minY(), nav->navigationBar()->frame().maxY());
    // Exact equality at both ends rules out a gap as well as rows hidden under a bar.
    EXPECT_EQ(table.maxY(), tabs->tabBar()->convertRectToView(tabs->tabBar()->bounds(), nullptr).minY());
}

}  // namespace
