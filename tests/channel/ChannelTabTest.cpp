/*
 * Tests the channel tab: the followed page with its carousel and three lists, the newest and
 * hottest pages under the special filter, the rule for creating a channel, and the filter panel.
 * Channels are stored through the fixture, while ranks and recommendations are saved as the
 * operator; a page is then presented and the clock runs until its loads are done. The filter lives
 * in the shared TQShareParam, and the credit and the date of the last creation live in the
 * signed-in user, so tests set those before they act. Notifications carry the progress and outcome
 * of a creation to the other screens.
 */
#include <gtest/gtest.h>

#include "app/channel/cells/TQChannelCreateTableViewCell.h"
#include "app/channel/cells/TQChannelTableViewCell.h"
#include "app/channel/detail/TQChannelDetailsViewController.h"
#include "app/channel/root/TQChannelViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/channel/ChannelFixture.h"
#include "tools/backend/SampleContent.h"

#include <sstream>

namespace channeltest {
namespace {

class ChannelTabTest : public ChannelTest {
protected:
    // Ranks and recommendations are the operator's.
    static backend::Json pointerTo(const std::shared_ptr<TQChannel>& channel) {
        // A reference in the backend's JSON form, by class name and id, so the channel must have
        // been saved before and have its id.
        return backend::Json{{"__type", "Pointer"}, {"className", "TQChannel"}, {"objectId", channel->objectId()}};
    }
    // The assertion leaves this helper only: after a failed save the test is marked failed but
    // goes on.
    void rank(const std::shared_ptr<TQChannel>& channel, size_t index) {
        ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "ZTQChannelRank"},
                                                               {"changes", {{"rankIndex", static_cast<int64_t>(index)},
                                                                            {"channelId", pointerTo(channel)}}}}).ok());
    }
    void recommend(const std::shared_ptr<TQChannel>& channel) {
        ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "ZTQChannelRecommend"},
                                                               {"changes", {{"channelId", pointerTo(channel)}}}}).ok());
    }
    // Replaces the whole list and saves it, so an empty argument unfollows everything. The order
    // given is the order stored.
    void follow(const std::vector<std::shared_ptr<TQChannel>>& channels) {
        fnd::Array list;
        for (const auto& c : channels) list.push_back(fnd::Value(std::static_pointer_cast<backend::BackendObject>(c)));
        TQCustomUser(me).setFollowChannels(list);
        ASSERT_TRUE(me->save().ok());
    }
    // Unlike storeChannel(), this makes me the creator, which is what puts a followed channel into
    // the page's created list. The clock moves on a second so that no two channels share a
    // creation time.
    std::shared_ptr<TQChannel> myChannel(const std::string& name) {
        fnd::Clock::shared().advance(1);
        auto channel = TQChannel::object();
        channel->setChannelName(name);
        channel->setChannelThemeNo(5);
        channel->setCreator(me);
        EXPECT_TRUE(channel->save().ok());
        return channel;
    }
    static std::vector<std::string> names(const std::vector<std::shared_ptr<TQChannel>>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c->channelName().value_or(""));
        return out;
    }
    // With the second that present() takes, three seconds pass, enough for the pages to finish
    // their first loads.
    std::shared_ptr<TQChannelViewController> openTab() {
        auto tab = std::make_shared<TQChannelViewController>();
        present(tab);
        runFor(2);
        return tab;
    }
};

TEST_F(ChannelTabTest, FollowedPageSplitsListsWithOneCarouselSlotPerRank) {
    struct Case {
        size_t ranks;
        size_t slots;
    } cases[] = {{0, 3}, {3, 3}, {5, 5}};
    // Records stay in the store between cases, so each case adds only the ranks still lacking:
    // none, then 0 to 2, then 3 and 4.
    size_t made = 0;  // ranks only ever grow here
    for (const auto& c : cases) {
        for (; made < c.ranks; ++made) rank(storeChannel("排" + std::to_string(made)), made);
        auto page = std::make_shared<TQChannelFollowTableViewController>();
        present(page);
        runFor(2);
        // Back at zero, no request is left open; the spinner checked below has to stop by then,
        // also when there are no ranks at all.
        EXPECT_EQ(page->pending(), 0);
        EXPECT_EQ(page->rankChannelArr().size(), c.ranks);
        // Without ranks the carousel still has three slots; otherwise it has one for each rank.
        ASSERT_EQ(page->imageArr()->size(), c.slots) << c.ranks;
        EXPECT_EQ(page->recommendChannelView()->totalPages(), static_cast<int64_t>(c.slots));
        auto spinner = kinds::PullToRefresh::pullToRefreshView(page->tableView());
        EXPECT_NE(spinner->state(), kinds::PullToRefreshView::State::Loading);
        // The root has to be free again before it can present the next case's page.
        root->dismissViewControllerAnimated(false);
        runFor(0.5);
    }
}

TEST_F(ChannelTabTest, FollowedPageShowsItsThreeListsAndFollowsAnEmptiedOne) {
    auto a = myChannel("我的A");
    auto b = storeChannel("别人B");
    auto c = storeChannel("别人C");
    auto r = storeChannel("推荐R");
    recommend(r);
    // My own channel stands between the two others, so the split by creator is seen to keep B
    // before C once A is taken out.
    follow({b, a, c});
    auto page = std::make_shared<TQChannelFollowTableViewController>();
    present(page);
    runFor(2);
    auto& table = *page->tableView();
    EXPECT_EQ(names(page->createChannelArr()), (std::vector<std::string>{"我的A"}));
    EXPECT_EQ(names(page->followChannelArr()), (std::vector<std::string>{"别人B", "别人C"}));
    ASSERT_EQ(page->recommendChannelArr().size(), 1u);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_EQ(table.numberOfRowsInSection(1), 2);
    EXPECT_EQ(table.numberOfRowsInSection(2), 1);
    // Everything unfollowed: the pull shows the placeholders, not the old channels.
    follow({});
    kinds::PullToRefresh::triggerPullToRefresh(page->tableView());
    runFor(2);
    EXPECT_TRUE(page->createChannelArr().empty());
    EXPECT_TRUE(page->followChannelArr().empty());
    // A list without channels still has one row, the placeholder: 44 points high for the followed
    // channels and 104 for the created ones, where it is the cell with the create button.
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_DOUBLE_EQ(*page->heightForRowAtIndexPath(table, ui::IndexPath{1, 0}), 44);
    EXPECT_DOUBLE_EQ(*page->heightForRowAtIndexPath(table, ui::IndexPath{0, 0}), 104);
    auto create = std::dynamic_pointer_cast<TQChannelCreateTableViewCell>(page->cellForRowAtIndexPath(table, {0, 0}));
    ASSERT_TRUE(create);
    // A failed answer keeps the list (and still stops the spinner).
    follow({b});
    kinds::PullToRefresh::triggerPullToRefresh(page->tableView());
    runFor(2);
    // Makes sure the list holds something before the failure; an empty one could not show whether
    // it was kept.
    ASSERT_EQ(names(page->followChannelArr()), (std::vector<std::string>{"别人B"}));
    service->faults().setUnreachable(true);
    kinds::PullToRefresh::triggerPullToRefresh(page->tableView());
    runFor(2);
    // Put back before the checks, so that later saves and loads get through again.
    service->faults().setUnreachable(false);
    EXPECT_EQ(names(page->followChannelArr()), (std::vector<std::string>{"别人B"}));
    EXPECT_EQ(page->pending(), 0);
    // A creation elsewhere: only the followed channels come again.
    follow({b, a});
    fnd::NotificationCenter::defaultCenter()->post(TQChannelViewController::kCreateSuccessNotification);
    runFor(2);
    EXPECT_EQ(names(page->createChannelArr()), (std::vector<std::string>{"我的A"}));
}

TEST_F(ChannelTabTest, NewestAndHottestPageAndFollowTheFilterOnScreenOnly) {
    for (int i = 0; i < 25; ++i) {
        auto c = storeChannel("频道" + std::to_string(i), 3, i % 2);
        // Channels 0, 5, 10, 15 and 20 get 1, 2, 3, 4 and 5 posts, so channel 20 has the most
        // while channel 24 is the newest.
        if (i % 5 == 0) post(c, std::vector<int64_t>(static_cast<size_t>(i / 5 + 1), 1));
    }
    TQShareParam::shareInstance()->setSelectChannelSpecial(std::string("2"));  // "变身": code 1
    auto tab = openTab();
    auto newest = tab->newestVC();
    auto hottest = tab->hottestVC();
    EXPECT_EQ(newest->querySpecial(), 1);
    EXPECT_EQ(newest->channels().size(), 12u);  // the odd ones
    // Switch the filter to "全部" while the newest page is on screen.
    tab->svButtonView()->setScrollViewSelectedButtonId(TQChannelListTableViewController::kNewestViewTag);
    tab->segment()->setSelectedSegmentIndex(0);
    tab->segmentAction(tab->segment());
    runFor(2);
    EXPECT_EQ(TQShareParam::shareInstance()->selectChannelSpecial(), std::optional<std::string>("0"));
    // Code 2 asks for channels of either kind. All 25 match, and the first page holds 20 of them.
    EXPECT_EQ(newest->querySpecial(), 2);
    EXPECT_EQ(newest->channels().size(), 20u);
    EXPECT_EQ(names(newest->channels()).front(), "频道24");
    // The hidden hottest page took the code but kept its list.
    EXPECT_EQ(hottest->querySpecial(), 2);
    EXPECT_EQ(hottest->channels().size(), 12u);
    // Paging: the next page, a failed one (index unchanged), then nothing more.
    struct Step {
        bool fail;
        size_t rows;
        int64_t index;
    } steps[] = {{false, 25, 1}, {true, 25, 1}, {false, 25, 1}};
    for (const auto& s : steps) {
        if (s.fail) service->faults().failNext(backend::errc::kInternal, "records.");
        newest->addChannelData();
        runFor(1);
        EXPECT_EQ(newest->channels().size(), s.rows);
        EXPECT_EQ(newest->beginIndex(), s.index);
    }
    // Hottest first: the channel with the most activities.
    kinds::PullToRefresh::triggerPullToRefresh(hottest->tableView());
    runFor(2);
    // Channel 20 is not special, so it can come first only if the pull used the new code that the
    // hidden page had taken.
    EXPECT_EQ(names(hottest->channels()).front(), "频道20");
}

// Each page ends above the tab bar (the page's bottom, 49 points above the screen's): flicked
// to the end, its last row shows whole.
TEST_F(ChannelTabTest, TheLastRowOfEachPageScrollsFullyAboveTheTabBar) {
    std::vector<std::shared_ptr<TQChannel>> channels;
    for (int i = 0; i < 6; ++i) channels.push_back(storeChannel("频道" + std::to_string(i)));
    // Following all six and recommending one gives the followed page enough rows to need
    // scrolling.
    follow(channels);
    recommend(channels[0]);
    auto tab = openTab();
    const double tabBarTop = 568 - 49;
    struct Page {
        int64_t id;
        std::shared_ptr<ui::TableView> table;
    };
    const Page pages[] = {{100, tab->firstVC()->tableView()}, {101, tab->newestVC()->tableView()},
                          {102, tab->hottestVC()->tableView()}};
    for (const auto& page : pages) {
        ASSERT_TRUE(ui::TouchSimulator::tap(tab->svButtonView()->titleButton(page.id))) << page.id;
        runFor(1);
        auto& table = *page.table;
        // The pages differ in their sections and rows, so the last row is worked out from each
        // table.
        const long section = table.numberOfSections() - 1;
        ASSERT_GE(section, 0) << page.id;
        const long row = table.numberOfRowsInSection(section) - 1;
        ASSERT_GE(row, 0) << page.id;
        for (int flick = 0; flick < 4; ++flick) {
            // Each flick moves the finger 360 points up, and the three seconds let the table glide
            // to a stop. Four of them bring it to its end, where further flicks change nothing.
            ASSERT_TRUE(ui::TouchSimulator::drag(window, {ui::Point(160, 480), ui::Point(160, 120)}, 0.2)) << page.id;
            runFor(3);
        }
        // A null view converts to the window's coordinates, in which the tab bar begins at 568 -
        // 49 = 519.
        const ui::Rect last = table.convertRectToView(table.rectForRowAtIndexPath(ui::IndexPath{section, row}), nullptr);
        EXPECT_LE(last.maxY(), tabBarTop + 0.5) << page.id;
        // The row must also start below the title bar; a row scrolled off the top would pass the
        // check above.
        EXPECT_GE(last.origin.y, 64) << page.id;
        EXPECT_LE(table.convertRectToView(table.bounds(), nullptr).maxY(), tabBarTop + 0.5) << page.id;
    }
}

TEST_F(ChannelTabTest, TheCreationRule) {
    auto clock = YVTimeSystem::sharedInstance();
    // The time system has no date until it has got one, and the rule needs today's, so the clock
    // runs until it is there, for 5 seconds at most.
    runUntil([&] { return clock->curDate().has_value(); }, 5);
    ASSERT_TRUE(clock->curDate());
    const std::string today = clock->getDateString(*clock->curDate(), 3);
    // A credit allows a creation even on a day that already had one. Without credit the day
    // decides, not the hours passed: 00:00:00 today refuses, while the last second of an earlier
    // day allows.
    struct Case {
        const char* what;
        int64_t free;
        std::optional<std::string> last;
        bool allowed;
    } cases[] = {
        {"a free credit", 1, today + " 08:00:00", true},
        {"never created", 0, std::nullopt, true},
        {"created today", 0, today + " 00:00:00", false},
        {"created yesterday", 0, std::string("2015-12-12 23:59:59"), true},
    };
    for (const auto& c : cases) {
        TQCustomUser user(me);
        // Nothing is saved here; the rule reads the signed-in user as it is in memory.
        user.setFreeChannelNum(c.free);
        user.setCreateChannelDate(c.last);
        EXPECT_EQ(TQChannelViewController::creationAllowed(), c.allowed) << c.what;
    }
}

TEST_F(ChannelTabTest, ACreationSpendsCreditOrWritesTheDateAndAllowsNoSecond) {
    auto clock = YVTimeSystem::sharedInstance();
    runUntil([&] { return clock->curDate().has_value(); }, 5);
    auto tab = openTab();
    std::vector<std::string> seen;
    auto center = fnd::NotificationCenter::defaultCenter();
    // The four names are observed by one list, so it shows the order in which they are posted as
    // well as their number. Each observer keeps its own copy of name but writes to the shared
    // list.
    for (const char* name : {TQChannelViewController::kProgressAnimationNotification, TQChannelViewController::kCreateIngNotification,
                             TQChannelViewController::kCreateSuccessNotification, TQChannelViewController::kCreateFailureNotification,
                             TQChannelViewController::kProgressStopNotification})
        center->addObserver(this, name, [&seen, name](const fnd::Notification&) { seen.push_back(name); });
    // A credit is spent and the date left alone; without credit the date is written instead. A
    // failed creation changes neither, so the user can try again the same day.
    struct Case {
        const char* what;
        int64_t free;
        bool fail;
        int64_t freeAfter;
        bool dateWritten;
        const char* outcome;
    } cases[] = {
        {"free credit", 1, false, 0, false, "CHANNEL_CREATE_SUCCESS"},
        {"failure", 0, true, 0, false, "CHANNEL_CREATE_FAILURE"},
        {"daily", 0, false, 0, true, "CHANNEL_CREATE_SUCCESS"},
    };
    for (const auto& c : cases) {
        seen.clear();
        TQCustomUser user(me);
        user.setFreeChannelNum(c.free);
        // Cleared for each case, so a date found afterwards was written by that creation.
        user.setCreateChannelDate(std::nullopt);
        ASSERT_TRUE(me->save().ok());
        TQChannelObject object;
        object.setChannelName(std::string("新频道") + c.what);
        object.setIsSpecial(0);
        object.setChannelThemeType(4);
        // Set only after the user has been saved, so that the failure meets the creation and not
        // that save.
        if (c.fail) service->faults().failNext(backend::errc::kInternal, "records.save");
        // The delay keeps the creation running while the second one is tried below.
        service->faults().setLatency(1);
        tab->textFieldFinishEdited(object);
        // While it runs, a second creation is refused for that reason, whatever the credit says.
        EXPECT_TRUE(tab->isCreating());
        tab->createChannel();
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u) << c.what;
        EXPECT_EQ(alerts[0]->message(), std::string("频道正在创建中，请稍候")) << c.what;
        // Closed here so that the next case again finds exactly one alert.
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        runFor(5);
        service->faults().setLatency(0);
        EXPECT_FALSE(tab->isCreating());
        // Start of progress, creating, outcome, end of progress: the last is posted after a
        // failure too, or the tab bar's animation would never end.
        ASSERT_EQ(seen.size(), 4u) << c.what;
        EXPECT_EQ(seen[0], "tabbar_progress_animation");
        EXPECT_EQ(seen[1], "CHANNEL_CREATE_ING");
        EXPECT_EQ(seen[2], c.outcome) << c.what;
        EXPECT_EQ(seen[3], "tabbar_progress_stop");
        EXPECT_EQ(user.freeChannelNum(), c.freeAfter) << c.what;
        EXPECT_EQ(user.createChannelDate().has_value(), c.dateWritten) << c.what;
    }
    // The observers write to a local list, so they have to go before it does.
    center->removeObserver(this);
}

TEST_F(ChannelTabTest, TheFilterPanelFollowsThePages) {
    auto tab = openTab();
    auto bar = tab->svButtonView();
    auto right = bar->rightButton();
    EXPECT_DOUBLE_EQ(tab->selectView()->frame().size.height, 0);
    // Page 101, open the panel.
    bar->setScrollViewSelectedButtonId(101);
    // Setting the button id only names the page; this call is what makes the tab follow it, so the
    // two go together in each step.
    tab->doAfterViewChanged();
    bar->rightButtonAction();
    runFor(0.5);
    EXPECT_EQ(right->tag(), 2);
    EXPECT_DOUBLE_EQ(tab->selectView()->frame().size.height, 80);
    EXPECT_FALSE(tab->segment()->isHidden());
    // To 102: stays open; to 100: closes with the create icon; back to 101: open again.
    struct Step {
        int64_t page;
        double height;
    } steps[] = {{102, 80}, {100, 0}, {101, 80}};
    // Page 100 has no filter, so the panel closes there, but that it was open is remembered: on
    // 101 it opens by itself, without another press of the button.
    for (const auto& s : steps) {
        bar->setScrollViewSelectedButtonId(s.page);
        tab->doAfterViewChanged();
        runFor(0.5);
        EXPECT_DOUBLE_EQ(tab->selectView()->frame().size.height, s.height) << s.page;
        EXPECT_EQ(tab->segment()->isHidden(), s.height == 0) << s.page;
        if (s.page == 100) {
            EXPECT_EQ(right->imageForState(ui::ControlState::Normal), ui::Image::named("channel_nav_icon_create"));
        }
    }
}

// The operator's sample content makes the tab alive: channels with posts, ranks with pictures
// and a recommendation.
TEST_F(ChannelTabTest, TheSampleContentBringsChannelsRanksAndRecommendations) {
    std::ostringstream log;
    backendcli::SampleContentReport report;
    // The call gives back an error, so a false result means that the content was made.
    ASSERT_FALSE(backendcli::makeSampleContent(service, 4, log, &report));
    EXPECT_EQ(report.channels, 3);
    auto page = std::make_shared<TQChannelFollowTableViewController>();
    present(page);
    runFor(3);
    ASSERT_EQ(page->rankChannelArr().size(), 2u);
    EXPECT_EQ(page->imageArr()->size(), 2u);
    for (const auto& r : page->rankChannelArr()) {
        ASSERT_TRUE(r->rankImage());
        EXPECT_FALSE(r->rankImage()->url().empty());
        ASSERT_TRUE(r->channelId());
        // Reading the count and the name through the reference shows that the channels came along
        // with their fields, not as bare ids.
        EXPECT_EQ(r->channelId()->channelContentSum(), 1);
    }
    ASSERT_EQ(page->recommendChannelArr().size(), 1u);
    EXPECT_EQ(page->recommendChannelArr()[0]->channelId()->channelName(), std::string("电影放映厅"));
}

TEST_F(ChannelTabTest, PaintsTheFollowedPage) {
    auto r = storeChannel("推荐画", 9);
    recommend(r);
    auto tab = openTab();
    tab->view()->layoutIfNeeded();
    auto image = ui::Renderer::render(*tab->view(), 1);
    ASSERT_TRUE(ui::Renderer::writePNG(*tab->view(), env.root() + "/followed.png", 2));
    auto isWhite = [](ui::Color c) { return c.r > 0.95 && c.g > 0.95 && c.b > 0.95; };
    // Title bar white; the carousel's placeholder below it; the create row's green button.
    EXPECT_TRUE(isWhite(image->colorAt(20, 40)));
    EXPECT_FALSE(isWhite(image->colorAt(20, 150)));
    // The height adds up to 374, which lies within the create row, and 160 is the middle of the
    // 320-point screen. Green near 203 of 255 with little red tells the button from the white
    // around it.
    ui::Color button = image->colorAt(160, 64 + 200 + 50 + 60);
    EXPECT_NEAR(button.g, 203 / 255.0, 0.1);
    EXPECT_LT(button.r, 0.4);
}

}  // namespace
}  // namespace channeltest
