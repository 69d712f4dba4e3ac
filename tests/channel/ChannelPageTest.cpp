/*
 * Drives the channel details page against the embedded backend: its two activity tables, the
 * header and tabs under a drag, following, liking, posting, and what it paints. A test stores a
 * channel and its posts through the fixture, opens the page with open(), acts on it by a tap, a
 * delegate call or a refresh, then runs the clock before it reads the result. What must have
 * reached the store is read back with a new query, because the objects in memory may already hold
 * a change that was never saved. Failures are set on the service just before the call that is
 * meant to meet them.
 */
#include <gtest/gtest.h>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQActivityViewController.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/channel/detail/TQChannelDetailsViewController.h"
#include "app/model/TQCustomUser.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/channel/ChannelFixture.h"

namespace channeltest {
namespace {

class ChannelPageTest : public ChannelTest {
protected:
    // Gives null when the screen made is not the details page; the expectation only records that,
    // so callers assert on the result before using it. present() runs the clock for a second,
    // which lets the first page of both tables arrive.
    std::shared_ptr<TQChannelDetailsViewController> open(const std::shared_ptr<TQChannel>& channel) {
        auto page = std::dynamic_pointer_cast<TQChannelDetailsViewController>(TQChannelDetailsScreen::make(channel));
        EXPECT_TRUE(page);
        if (page) present(page);
        return page;
    }

    // Keeps the order of the rows, which is what the callers compare; a missing content becomes an
    // empty text instead of dropping the row.
    static std::vector<std::string> texts(const std::vector<std::shared_ptr<TQActivity>>& rows) {
        std::vector<std::string> out;
        for (const auto& a : rows) out.push_back(a->activityContent().value_or(""));
        return out;
    }

    // Fetches the user anew instead of reading me, so a follow that was changed only in memory
    // does not count. A failed fetch gives an empty list, and entries that are not backend objects
    // are left out.
    std::vector<std::string> storedFollows() {
        backend::BackendQuery query("_User");
        auto fresh = query.getObjectWithId(me->objectId());
        std::vector<std::string> ids;
        if (!fresh.ok() || !fresh.value) return ids;
        for (const auto& v : fresh.value->getArray("followChannels"))
            if (auto o = v.as<backend::BackendObject>()) ids.push_back(o->objectId());
        return ids;
    }
};

TEST_F(ChannelPageTest, AnEmptyChannelKeepsItsNoticesAndOffersNoLoadMore) {
    auto page = open(storeChannel("空频道", 7));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->channelNameLabel()->text(), "空频道");
    EXPECT_EQ(page->channelContentNumLabel()->text(), "0条动态");
    EXPECT_EQ(page->channelImageView()->image(), ui::Image::named("theme_channel_7.jpg"));
    EXPECT_TRUE(page->channelSpecialIcon()->isHidden());
    EXPECT_FALSE(page->noticeView()->isHidden());
    EXPECT_FALSE(page->anotherNoticeView()->isHidden());
    EXPECT_TRUE(page->channelNewActivitysArr().empty());
    EXPECT_TRUE(page->channelHotActivitysArr().empty());
    EXPECT_FALSE(kinds::PullToRefresh::infiniteScrollingView(page->newestTableView()));
    EXPECT_FALSE(kinds::PullToRefresh::infiniteScrollingView(page->hotestTableView()));
    // Checks that the picture named by the constant really is in the bundle.
    EXPECT_TRUE(ui::Image::named(TQChannelDetailsViewController::kNoActivityImage));
}

TEST_F(ChannelPageTest, EachTablePagesByItselfAndAPullStartsAgain) {
    auto channel = storeChannel("十二条");
    // Hot numbers: the newest first differs from the hottest first.
    post(channel, {5, 11, 2, 9, 7, 1, 12, 3, 8, 4, 10, 6});
    auto page = open(channel);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->channelContentNumLabel()->text(), "12条动态");
    EXPECT_TRUE(page->noticeView()->isHidden());
    // Post i has the i-th hot number, so newest first is simply 11 down to 7. Hottest first
    // follows the numbers 12, 11, 10, 9, 8, which stand at indexes 6, 1, 10, 3 and 8.
    EXPECT_EQ(texts(page->channelNewActivitysArr()),
              (std::vector<std::string>{"第11条", "第10条", "第9条", "第8条", "第7条"}));
    EXPECT_EQ(texts(page->channelHotActivitysArr()),
              (std::vector<std::string>{"第6条", "第1条", "第10条", "第3条", "第8条"}));
    // Twelve posts come in pages of 5, 5 and 2. The page index rises only when a load brings rows:
    // the failed load leaves it at 1 so the same page is asked for again, and the empty one after
    // the end leaves it at 2.
    struct Step {
        const char* what;
        bool fail;
        size_t hotRows;
        int64_t hotPage;
    } steps[] = {
        {"page 1", false, 10, 1},
        {"failed page 2", true, 10, 1},
        {"page 2 (3 rows)", false, 12, 2},
        {"nothing after", false, 12, 2},
    };
    auto hot = page->hotestTableView();
    for (const auto& s : steps) {
        if (s.fail) service->faults().failNext(backend::errc::kInternal, "records.");
        kinds::PullToRefresh::infiniteScrollingView(hot)->startAnimating();
        runFor(1);
        EXPECT_EQ(page->channelHotActivitysArr().size(), s.hotRows) << s.what;
        EXPECT_EQ(page->pageIndexForHot(), s.hotPage) << s.what;
        // The newest table shares the page with the hottest, yet neither its index nor its rows
        // may move when the other one loads.
        EXPECT_EQ(page->pageIndexForNew(), 0) << s.what;
        EXPECT_EQ(page->channelNewActivitysArr().size(), 5u) << s.what;
    }
    // The lowest hot number, 1, belongs to the post at index 5, so it closes the full list.
    EXPECT_EQ(texts(page->channelHotActivitysArr()).back(), "第5条");
    // A pull on the hottest table starts again from its first page.
    kinds::PullToRefresh::triggerPullToRefresh(hot);
    runFor(1);
    // The first page replaces the twelve rows; it is not added to them.
    EXPECT_EQ(page->channelHotActivitysArr().size(), 5u);
    EXPECT_EQ(page->pageIndexForHot(), 0);
}

TEST_F(ChannelPageTest, TheHeaderSnapsAndTheTabsFollowAHorizontalDrag) {
    auto channel = storeChannel("拖动");
    post(channel, {1, 2, 3, 4, 5, 6});
    auto page = open(channel);
    ASSERT_TRUE(page);
    auto& table = *page->newestTableView();
    // The header rests at 64 or at 164. A drag of 9 points falls back to where it began, and one
    // of 10 goes on to the other end, in both directions.
    struct Header {
        double begin, end, after;
    } headers[] = {{64, 73, 64}, {64, 74, 164}, {164, 155, 164}, {164, 154, 64}};
    for (const auto& c : headers) {
        page->topConstraint()->setConstant(c.begin);
        page->scrollViewWillBeginDragging(table);
        // The header moves against the offset: from 64, an offset of -9 puts the constraint at 73.
        table.setContentOffset({0, c.begin - c.end});  // the table tells its delegate
        EXPECT_DOUBLE_EQ(page->topConstraint()->constant(), c.end) << c.begin << " → " << c.end;
        ui::Point target{0, 0};
        page->scrollViewWillEndDragging(table, {0, 0}, target);
        runFor(0.5);
        EXPECT_DOUBLE_EQ(page->topConstraint()->constant(), c.after) << c.begin << " → " << c.end;
        table.setContentOffset({0, 0});
        // Set after the offset is put back, since that call reaches the delegate too and could
        // move the header. Each case then begins where the one before it ended.
        page->topConstraint()->setConstant(c.after);
    }
    auto& area = *page->channelActivityScollView();
    // The pages are 320 points wide and 20 points are enough to change tab: 19 springs back to the
    // newest, 20 goes on to the hottest, and the same holds on the way back from 320.
    struct Swipe {
        double from, to;
        bool hottest;
    } swipes[] = {{0, 19, false}, {0, 20, true}, {320, 301, true}, {320, 300, false}};
    for (const auto& s : swipes) {
        area.setContentOffset({s.from, 0});
        // Lets the move to the start position settle, so the drag begins from there.
        runFor(0.5);
        page->scrollViewWillBeginDragging(area);
        area.setContentOffset({s.to, 0});
        ui::Point target{s.to, 0};
        page->scrollViewWillEndDragging(area, {0, 0}, target);
        runFor(0.5);
        EXPECT_EQ(page->selectHotButton()->isSelected(), s.hottest) << s.from << " → " << s.to;
        EXPECT_EQ(page->currentTableView(), s.hottest ? page->hotestTableView() : page->newestTableView());
        EXPECT_DOUBLE_EQ(area.contentOffset().x, s.hottest ? 320 : 0);
        EXPECT_DOUBLE_EQ(page->boundryPopularConstraint()->constant(),
                         s.hottest ? TQChannelDetailsViewController::kIndicatorHottest
                                   : TQChannelDetailsViewController::kIndicatorNewest);
    }
}

TEST_F(ChannelPageTest, FollowAndUnfollowRollBackAFailedSave) {
    auto channel = storeChannel("关注我");
    auto other = storeChannel("别的");
    // Another channel is followed beforehand, so the tests below can tell an unfollow that removes
    // one entry from one that empties the list. It also means the stored list has a first entry in
    // each step.
    TQCustomUser(me).setFollowChannels({fnd::Value(std::static_pointer_cast<backend::BackendObject>(other))});
    ASSERT_TRUE(me->save().ok());
    auto page = open(channel);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->collectionButton()->isSelected());
    struct Step {
        const char* what;
        bool fail;
        bool selected;
        size_t stored;
    } steps[] = {
        {"follow", false, true, 2},
        {"failed unfollow", true, true, 2},
        {"unfollow", false, false, 1},
        {"failed follow", true, false, 1},
        {"follow again", false, true, 2},
    };
    for (const auto& s : steps) {
        if (s.fail) service->faults().failNext(backend::errc::kInternal, "records.save");
        ASSERT_TRUE(ui::TouchSimulator::tap(page->collectionButton())) << s.what;
        // Takes away a fault that was not used up, so that it cannot hit the queries that read the
        // store below.
        service->faults().clear();
        EXPECT_EQ(page->collectionButton()->isSelected(), s.selected) << s.what;
        // The user in memory has to be rolled back as well; otherwise the next successful save
        // would send the change that failed.
        EXPECT_EQ(TQCustomUser(me).followChannels().size(), s.stored) << s.what;
        EXPECT_EQ(storedFollows().size(), s.stored) << s.what;
        EXPECT_EQ(storedFollows().front(), other->objectId()) << s.what << ": the other channel stays first";
    }
}

TEST_F(ChannelPageTest, ALikeActsOnTheTableThatHoldsTheButton) {
    auto channel = storeChannel("点赞");
    post(channel, {9, 1});  // newest first: 第1条; hottest first: 第0条
    auto page = open(channel);
    ASSERT_TRUE(page);
    ASSERT_EQ(texts(page->channelNewActivitysArr()).front(), "第1条");
    ASSERT_EQ(texts(page->channelHotActivitysArr()).front(), "第0条");
    // The cell used below belongs to the newest table, while the hottest is current. Row 0 is a
    // different post in each, so going by the current table would like 第0条 instead.
    page->showRight();  // the hottest table is the current one
    runFor(0.5);
    page->newestTableView()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(
        page->newestTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    // Reads the count from the store. A post that is not found gives -1, so it cannot pass for one
    // without likes.
    auto likes = [](const std::string& content) {
        backend::BackendQuery query("TQActivity");
        query.whereKeyEqualTo("activityContent", fnd::Value(content));
        auto stored = query.getFirstObject();
        return stored.ok() && stored.value ? stored.value->getInt("likeNum") : -1;
    };
    cell->addLike()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_EQ(likes("第1条"), 1);
    EXPECT_EQ(likes("第0条"), 0);
    // A tag beyond the holding table's rows does nothing.
    cell->addLike()->setTag(7);
    cell->addLike()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_EQ(likes("第1条"), 1);
    EXPECT_EQ(likes("第0条"), 0);
}

TEST_F(ChannelPageTest, TheActivityPagesChannelTagOpensTheChannel) {
    auto channel = storeChannel("从标签进");
    auto activity = post(channel, {3}).front();
    auto detail = std::make_shared<TQActivityDetailsViewController>();
    detail->setThisActivity(activity);
    present(detail);
    // The button sits in a container that is hidden or shown as a whole, so it is the container
    // that is checked before the tap.
    ASSERT_FALSE(detail->toChannelButton()->superview()->isHidden());
    ASSERT_TRUE(ui::TouchSimulator::tap(detail->toChannelButton()));
    runFor(1);
    auto page = std::dynamic_pointer_cast<TQChannelDetailsViewController>(detail->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->channel()->objectId(), channel->objectId());
    EXPECT_EQ(page->channelContentNumLabel()->text(), "1条动态");
    ASSERT_TRUE(ui::TouchSimulator::tap(page->backButton()));
    runFor(1);
    // Going back closes the channel page only; the activity page is still there to be asked.
    EXPECT_FALSE(detail->presentedViewController());
}

TEST_F(ChannelPageTest, PostingRaisesTheChannelsCountOnceAndShowsThePostFirst) {
    auto channel = storeChannel("发一条");
    post(channel, {4, 2});
    auto page = open(channel);
    ASSERT_TRUE(page);
    struct Case {
        const char* what;
        bool fail;
        const char* count;
        // The failed post comes first, so a count or row it left behind would make the successful
        // one end at 4 instead of 3.
        size_t rows;
    } cases[] = {
        {"failed post", true, "2条动态", 2},
        {"post", false, "3条动态", 3},
    };
    for (const auto& c : cases) {
        TQActivityObject object;
        object.setActivityContent(std::string("频道里的新动态") + c.what);
        object.setImageType(2);
        object.setSpecialType(0);
        object.setToChannel(channel);
        if (c.fail) service->faults().failNext(backend::errc::kInternal, "records.save");
        page->textViewFinishEdited(object);
        // Read before the clock runs, while the post is still on its way.
        EXPECT_TRUE(page->shareView()->progressView()->isAnimating());
        runFor(3);
        EXPECT_FALSE(page->shareView()->progressView()->isAnimating()) << c.what;
        EXPECT_EQ(page->channelContentNumLabel()->text(), c.count) << c.what;
        ASSERT_EQ(page->channelNewActivitysArr().size(), c.rows) << c.what;
        if (!c.fail) {
            EXPECT_EQ(page->channelNewActivitysArr().front()->activityContent(), std::string("频道里的新动态") + c.what);
        }
    }
    // The label could be right while the store is not, or the count could be raised twice; 2 posts
    // and 1 more must be stored as 3.
    auto stored = backend::BackendQuery("TQChannel").getObjectWithId(channel->objectId());
    ASSERT_TRUE(stored.ok() && stored.value);
    EXPECT_EQ(stored.value->getInt("channelContentSum"), 3);
}

TEST_F(ChannelPageTest, PaintsTheHeaderTabsAndRows) {
    auto channel = storeChannel("画出来", 12, 1);
    post(channel, {1, 2});
    auto page = open(channel);
    ASSERT_TRUE(page);
    page->view()->layoutIfNeeded();
    // At scale 1 the pixel positions below are the view's own points. The picture written next is
    // twice that size and is not compared with anything.
    auto image = ui::Renderer::render(*page->view(), 1);
    ASSERT_TRUE(ui::Renderer::writePNG(*page->view(), env.root() + "/channel.png", 2));
    auto isWhite = [](ui::Color c) { return c.r > 0.95 && c.g > 0.95 && c.b > 0.95; };
    // The theme picture fills the header; the tab strip is white with the accent indicator
    // under "最新"; the first row's card starts under the strip.
    EXPECT_FALSE(isWhite(image->colorAt(10, 150)));
    EXPECT_TRUE(isWhite(image->colorAt(10, 170)));
    // The indicator is looked for 60 points left of the middle, under the newest tab; the same
    // height 60 points to the right must be white, since the hottest tab is not selected.
    ui::Color indicator = image->colorAt(160 - 60, 164 + 39);
    EXPECT_NEAR(indicator.g, 203 / 255.0, 0.1);
    EXPECT_LT(indicator.r, 0.4);
    EXPECT_TRUE(isWhite(image->colorAt(160 + 60, 164 + 39)));
    EXPECT_FALSE(page->channelSpecialIcon()->isHidden());
}

}  // namespace
}  // namespace channeltest
