/*
 * Drives the feed page against the embedded backend and checks its list, page index, toasts,
 * alerts and stored counters. Tests call the page's actions directly or post notifications, then
 * let time run so that the answers arrive before the checks. Faults are set on the service just
 * before the action meant to meet them. Rows are addressed by the tag of a button made for the
 * purpose, and the page whose tag the fixture's bar has selected counts as the visible one.
 */
#include <gtest/gtest.h>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/TQErrorText.h"
#include "app/viewmodel/TQProfileViewModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "tests/activity/FeedFixture.h"

namespace {

using activitytest::FeedTest;

// Stands in for a button inside a row: the page's actions take the row index from the tag, so tag
// 0 acts on activityArr()[0].
std::shared_ptr<ui::Button> buttonWithTag(int tag) {
    auto b = std::make_shared<ui::Button>();
    b->setTag(tag);
    return b;
}

// Being a set, it collapses repeats: its size equals the number of rows only when no post is
// listed twice.
std::set<std::string> idsOf(const TQActivityViewController& page) {
    std::set<std::string> ids;
    for (const auto& a : page.activityArr()) ids.insert(a->objectId());
    return ids;
}

TEST_F(FeedTest, PagesOfFiveAndTheEndOfTheList) {
    auto page = makePage();
    ASSERT_EQ(page->activityArr().size(), 5u);
    EXPECT_EQ(page->activityTableView()->numberOfRowsInSection(0), 5);
    // 12 activities: 5, 10, 12, then an empty further page changes nothing and is asked again.
    const size_t expected[] = {10, 12, 12, 12};
    // The index moves on only when a page brought rows: indexes 0, 1 and 2 hold 5 + 5 + 2 posts,
    // and the empty answers after them leave it at 2.
    const int64_t index[] = {1, 2, 2, 2};
    for (size_t i = 0; i < 4; ++i) {
        page->addMoreActivity();
        runFor(1);
        EXPECT_EQ(page->activityArr().size(), expected[i]) << i;
        EXPECT_EQ(page->beginIndex(), index[i]) << i;
    }
    EXPECT_EQ(idsOf(*page).size(), 12u);  // no page twice
}

TEST_F(FeedTest, FailedFurtherPageIsAskedForAgain) {
    auto page = makePage();
    // A copy of the list, so the later comparison is with the rows as they were before the
    // failure.
    auto first = page->activityArr();
    // One matching call fails and the next goes through, so the second addMoreActivity below can
    // succeed without clearing anything.
    service->faults().failNext(1, "records.");
    page->addMoreActivity();
    runFor(1);
    EXPECT_EQ(dismissAlerts(), 1u);
    EXPECT_EQ(page->activityArr(), first);
    // The index must not advance on failure, or the retry would skip rows 6 to 10.
    EXPECT_EQ(page->beginIndex(), 0);
    page->addMoreActivity();
    runFor(1);
    EXPECT_EQ(page->activityArr().size(), 10u);
    EXPECT_EQ(page->beginIndex(), 1);
}

TEST_F(FeedTest, EmptyFirstPageEmptiesTheList) {
    // No city known: the same-city page sees everything.
    TQShareParam::shareInstance()->setLocationStr(std::nullopt);
    auto page = makePage(TQActivityViewController::kSameCityViewTag, true);
    ASSERT_EQ(page->activityArr().size(), 5u);
    // No sample post is from this city, so the refresh succeeds with no rows. That must clear the
    // five shown, unlike an empty further page, which leaves the list alone.
    TQShareParam::shareInstance()->setLocationStr("拉萨市");
    page->pullToRefreshAction();
    runFor(1);
    EXPECT_TRUE(page->activityArr().empty());
    EXPECT_EQ(page->activityTableView()->numberOfRowsInSection(0), 0);
    // Scrolling to the bottom of an empty list asks for the first page again.
    TQShareParam::shareInstance()->setLocationStr(std::nullopt);
    page->addMoreActivity();
    runFor(1);
    EXPECT_EQ(page->activityArr().size(), 5u);
    // Still 0: the request from an empty list loads the first page and does not count as a further
    // one.
    EXPECT_EQ(page->beginIndex(), 0);
}

TEST_F(FeedTest, StaleAnswersAreDropped) {
    auto page = makePage();
    // A further page asked for before a refresh belongs to the old list: it is not appended.
    page->addMoreActivity();
    // No time runs between the two calls, so the further page is still unanswered when the refresh
    // starts. Appending it would give 10 rows and index 1.
    page->pullToRefreshAction();
    runFor(2);
    EXPECT_EQ(page->activityArr().size(), 5u);
    EXPECT_EQ(page->beginIndex(), 0);
    // Two filters in a row: the list is the later one's.
    page->selectActivityDataCategoryForLocation(1, 0, 2, false);
    // The two calls differ in their second argument, the gender. An answer to the first that won
    // would show rows of gender 0.
    page->selectActivityDataCategoryForLocation(1, 1, 2, false);
    runFor(2);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(page->activityArr().empty());
    for (const auto& a : page->activityArr()) EXPECT_EQ(a->creatorGender(), 1);
}

TEST_F(FeedTest, FilterNotificationsReloadOnlyTheVisiblePage) {
    auto global = makePage(TQActivityViewController::kGlobalViewTag, false);
    auto city = makePage(TQActivityViewController::kSameCityViewTag, true);
    // Holds the row objects themselves. Comparing with it later tests identity, so even a reload
    // that brought the same posts as new objects would show.
    auto cityBefore = city->activityArr();
    auto center = fnd::NotificationCenter::defaultCenter();
    struct Case {
        const char* name;
        const char* key;
        int64_t code;
    };
    const Case cases[] = {{TQActivityViewController::kSelectGenderNotification, "gender", 1},
                          {TQActivityViewController::kSelectSpecialNotification, "special", 0}};
    // Both are posted before any time runs, so the second filter arrives while the first reload
    // may still be pending; the final rows must satisfy both.
    for (const auto& c : cases) center->post(c.name, {}, fnd::Dictionary{{c.key, fnd::Value(c.code)}});
    runFor(2);
    // Both pages take the filters; only the selected (global) one reloads.
    for (const auto& page : {global, city}) {
        EXPECT_EQ(page->queryGender(), 1);
        EXPECT_EQ(page->querySpecial(), 0);
    }
    ASSERT_FALSE(global->activityArr().empty());
    for (const auto& a : global->activityArr()) {
        EXPECT_EQ(a->creatorGender(), 1);
        EXPECT_EQ(a->isSpecial(), 0);
    }
    EXPECT_EQ(city->activityArr(), cityBefore);
}

TEST_F(FeedTest, DoubleTapScrollsTheVisiblePageToTheTopAndReloadsIt) {
    auto page = makePage();
    // Its tag is not the one the bar has selected, which makes it the hidden page.
    auto hidden = makePage(TQActivityViewController::kSameCityViewTag, false);
    for (const auto& p : {page, hidden}) {
        p->addMoreActivity();
        runFor(1);
        // Both pages now hold 10 rows and are scrolled down, so a reload shows as a drop to 5 and
        // a scroll as an offset other than 600.
        p->activityTableView()->setContentOffset(ui::Point{0, 600});
    }
    fnd::NotificationCenter::defaultCenter()->post(TQActivityViewController::kDoubleClickNotification);
    // Checked before any time runs: the scroll happens while the notification is being posted, not
    // when the reload answers.
    EXPECT_LE(page->activityTableView()->contentOffset().y, 0);
    runFor(2);
    EXPECT_EQ(page->activityArr().size(), 5u);
    EXPECT_EQ(page->beginIndex(), 0);
    EXPECT_EQ(hidden->activityArr().size(), 10u);
    EXPECT_EQ(hidden->activityTableView()->contentOffset().y, 600);
    // The catalogue fetch reloads like a double tap, once however often the page appeared.
    for (int i = 0; i < 3; ++i) {
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
    }
    // Back to 10 rows, so that the 5 expected below can only come from a reload.
    page->addMoreActivity();
    runFor(1);
    fnd::NotificationCenter::defaultCenter()->post(TQShareFunction::kFetchCardConfigNotification);
    runFor(2);
    EXPECT_EQ(page->activityArr().size(), 5u);
}

TEST_F(FeedTest, LikeThenUnlikeSendsOnePushAndRestoresTheCounters) {
    auto page = makePage();
    // Kept for its id, with which the stored record is read at the end; the counters are read
    // again from the page's list after each action.
    auto activity = page->activityArr()[0];
    const int64_t likes = activity->likeNum();
    const int64_t pushes = pushCount();
    page->doLikeOrNotAction(buttonWithTag(0));
    runFor(2);
    EXPECT_EQ(page->activityArr()[0]->likeNum(), likes + 1);
    EXPECT_EQ(pushCount(), pushes + 1);
    page->doLikeOrNotAction(buttonWithTag(0));
    runFor(2);
    EXPECT_EQ(page->activityArr()[0]->likeNum(), likes);
    // Still one more than at the start: the unlike sends none and does not take back the one sent.
    EXPECT_EQ(pushCount(), pushes + 1);
    auto stored = backend::BackendObject::withoutData("TQActivity", activity->objectId());
    // Read back from the service, so the restored count is shown to be stored and not just
    // displayed.
    ASSERT_TRUE(stored->fetch().ok());
    EXPECT_EQ(stored->getInt("likeNum"), likes);
}

TEST_F(FeedTest, FailedLikeChangesNothingOnScreen) {
    auto page = makePage();
    auto table = page->activityTableView();
    // The table needs a size and a layout before it can hand out the cell of row 0.
    table->setFrame(ui::Rect(0, 0, 320, 455));
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    // A copy of the text, taken before the tap, so any change made to the label and not undone is
    // caught.
    const std::string shown = cell->activityLike()->text();
    const int64_t likes = page->activityArr()[0]->likeNum();
    const int64_t pushes = pushCount();
    service->faults().failNext(1, "records.");
    page->doLikeOrNotAction(buttonWithTag(0));
    runFor(2);
    EXPECT_EQ(page->activityArr()[0]->likeNum(), likes);
    EXPECT_EQ(cell->activityLike()->text(), shown);
    EXPECT_EQ(pushCount(), pushes);
    // A failed like stays silent, where a failed further page raises one alert.
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(FeedTest, ChatWithABlacklistedAuthorShowsTheToast) {
    auto page = makePage();
    // Finds the first row with isSpecial 0. The bound is tested before the row is read, and the
    // ASSERT after it stops the test when no such row exists.
    int row = 0;
    while (static_cast<size_t>(row) < page->activityArr().size() && page->activityArr()[row]->isSpecial() != 0) ++row;
    ASSERT_LT(static_cast<size_t>(row), page->activityArr().size()) << "a row of an author as himself";
    auto author = page->activityArr()[row]->creatorNickname().value_or("");
    // Lists the nickname this row shows; the chat is then refused by that name.
    TQShareFunction::reportActionWithValue(author, 3);
    page->goToChatView(buttonWithTag(row));
    // Looked up with no time run in between, so the refusal has to come at once and without an
    // answer from the service.
    auto toast = kinds::ProgressHud::top(page->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->labelText(), TQActivityViewController::kBlacklistedText);
    runFor(3);
    EXPECT_FALSE(kinds::ProgressHud::top(page->view()));
}

// A chat that cannot be opened (the service out of reach) says so in a toast; nothing opens.
TEST_F(FeedTest, AChatThatCannotOpenSaysSoInAToast) {
    auto page = makePage();
    int row = 0;
    while (static_cast<size_t>(row) < page->activityArr().size() && page->activityArr()[row]->isSpecial() != 0) ++row;
    ASSERT_LT(static_cast<size_t>(row), page->activityArr().size());
    // Unlike failNext this lasts until it is switched off, so all calls made while opening the
    // chat fail.
    service->faults().setUnreachable(true);
    page->goToChatView(buttonWithTag(row));
    std::string said;
    // The text is copied while the toast is up, because by the time the wait ends and the check
    // runs the toast itself need not be there.
    ASSERT_TRUE(runUntil([&] {
        auto hud = kinds::ProgressHud::top(page->view());
        if (hud && hud->isShowing()) said = hud->labelText();
        return !said.empty();
    }));
    EXPECT_EQ(said, tq::kNetworkErrorText);
    service->faults().setUnreachable(false);
}

// A name blacklisted from the profile of a shapeshifted author (his shapeshift name) refuses the
// chat from his shapeshifted row; his real nickname listed does not give him away there.
TEST_F(FeedTest, ChatIsRefusedByTheNameTheRowShows) {
    auto page = makePage();
    auto functions = TQShareFunction::defaultFunc();
    // Card lookups below need the fetched catalogue, so the test waits until that fetch is over.
    ASSERT_TRUE(runUntil([&] { return !functions->isFetchingCardConfig(); }));
    // Stays -1 when no row has isSpecial 1; the loop ends at the first one found.
    long row = -1;
    for (size_t i = 0; i < page->activityArr().size() && row < 0; ++i)
        if (page->activityArr()[i]->isSpecial() == 1) row = static_cast<long>(i);
    ASSERT_GE(row, 0) << "the sample feed has shapeshifted rows";
    auto activity = page->activityArr()[static_cast<size_t>(row)];
    // The author is fetched as a full user record by id, since his card number and real nickname
    // are read from it below.
    auto author = std::dynamic_pointer_cast<backend::BackendUser>(
        backend::BackendQuery::userQuery().getObjectWithId(activity->creator()->objectId()).value);
    ASSERT_TRUE(author);
    ASSERT_TRUE(functions->fetchCardObjectByNo(TQCustomUser(author).cardNo())) << "shapeshift names carry the card's name";
    struct Case {
        const char* what;
        std::string listed;
        // Whether the chat from the shapeshifted row must be turned down.
        bool refused;
    };
    const Case cases[] = {
        {"the shapeshift name the profile listed", TQProfileViewModel::initWithUser(author, true).profileNameStr(), true},
        {"the real nickname", TQCustomUser(author).nickname().value_or(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty blacklist. Otherwise the name listed by the first case
        // would still refuse the chat in the second.
        fnd::UserDefaults::standard()->remove("keyReportBlacklist");
        TQShareFunction::reportActionWithValue(c.listed, 3);
        page->goToChatView(buttonWithTag(static_cast<int>(row)));
        auto hud = kinds::ProgressHud::top(page->view());
        // No toast, or a toast with some other text, counts as not refused.
        EXPECT_EQ(hud && hud->labelText() == TQActivityViewController::kBlacklistedText, c.refused);
        // Lets the toast go before the next case looks for one.
        runFor(3);
    }
}

TEST_F(FeedTest, OwnRowsHaveNoChatAction) {
    auto mine = TQActivity::object();
    mine->setCreator(me);
    mine->setActivityContent("我自己的动态");
    mine->setIsDel(0);
    mine->setIsSpecial(0);
    mine->setImageType(1);
    mine->setCreatorGender(0);
    // Saved before the page is made, so this newest post is among the five rows of the first page.
    ASSERT_TRUE(mine->save().ok());
    auto page = makePage();
    auto table = page->activityTableView();
    // Tall enough for five rows to be laid out at once (320 points for each), as the loop needs a
    // cell for all of them.
    table->setFrame(ui::Rect(0, 0, 320, 1600));
    table->layoutIfNeeded();
    size_t own = 0, others = 0;
    for (long row = 0; row < 5; ++row) {
        auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        ASSERT_TRUE(cell) << row;
        bool isMine = page->activityArr()[static_cast<size_t>(row)]->objectId() == mine->objectId();
        // The own row must have no tap action at all; the others exactly one, since a second would
        // open the chat twice.
        EXPECT_EQ(cell->toChatButton()->targetActionCount(ui::ControlEvent::TouchUpInside), isMine ? 0u : 1u) << row;
        (isMine ? own : others)++;
    }
    // One own and four others make up the five rows, so neither branch of the check went untested.
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(others, 4u);
}

}  // namespace
