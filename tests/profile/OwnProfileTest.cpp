#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/service/TQSkill.h"
#include "platform/foundation/Paths.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/render/Renderer.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/support/CaseName.h"

namespace profiletest {
namespace {

// ---- the draw table ----

enum class DrawDate { Absent, Future, Past };

// One row of the table: the state before the page opens, then what must be seen before and after a
// draw. A free draw goes first and leaves the date alone; with none left, the daily draw depends
// on the date and on the server time.
struct DrawCase {
    const char* name;
    int64_t freeDraws;
    DrawDate date;
    // Rows with a Future or Past date need true here, because serverTimeIn reads the clock's
    // current date to build the stored time.
    bool clockHasTime;
    // False empties the loaded catalogue, which must block the draw even with free draws in hand:
    // the last row keeps its 3.
    bool catalogue;
    bool enabled;           // the draw button before the draw
    const char* firstText;  // the countdown a second after opening; empty: hidden
    // After a draw (only when enabled): the free draws stored, whether a next-draw date was
    // stored (a day after the server's now), and the button then.
    int64_t freeAfter;
    bool dateAfter;
    bool enabledAfter;
};

// Joins the fixture with the table, so every row gets its own SetUp and its own user.
class DrawTableTest : public ProfileTest, public ::testing::WithParamInterface<DrawCase> {};

// The same draw calls are made in every row, also where the button is disabled, so the handlers
// must refuse by themselves and not rely on the button. Example: 0 free draws and a date an hour
// ahead gives a disabled button, no card views and an unchanged user.
TEST_P(DrawTableTest, ButtonAndWhatTheDrawSaves) {
    const DrawCase& c = GetParam();
    startClock(c.clockHasTime);
    loadCatalogue(!c.catalogue);
    guideSeen();
    // The wrapper writes through to `me`, which is why saving `me` below stores the fields set
    // here.
    TQCustomUser fields(me);
    fields.setFreeCardNum(c.freeDraws);
    if (c.date == DrawDate::Future) fields.setCardDate(serverTimeIn(3600));
    if (c.date == DrawDate::Past) fields.setCardDate(serverTimeIn(-60));
    ASSERT_TRUE(me->save().ok());
    // Kept as the exact stored string, since calling serverTimeIn again later would give another
    // time. For an Absent row this is an empty optional.
    const auto dateBefore = fields.cardDate();

    auto own = openOwn();
    EXPECT_EQ(own->getCardButton()->isEnabled(), c.enabled);
    EXPECT_EQ(own->getCardNumLabel()->isHidden(), c.freeDraws < 1);
    if (c.freeDraws >= 1) {
        EXPECT_EQ(own->getCardNumLabel()->text(), std::to_string(c.freeDraws));
    }
    // openOwn ran a second: the countdown's first text is there.
    EXPECT_EQ(own->cardLimitTimeLabel()->isHidden(), std::string(c.firstText).empty());
    // With the date 3600 seconds ahead, the second run by openOwn leaves 3599, hence 00:59:59 in
    // the table.
    if (*c.firstText) {
        EXPECT_EQ(own->cardLimitTimeLabel()->text(), c.firstText);
    }

    // The two face-down cards, then the drawn card.
    const std::string dayLater = c.clockHasTime ? serverTimeIn(86400) : std::string();
    // The expected date is worked out just before this call, because the draw stores the server's
    // now plus 86400 seconds. Any time run between the two could shift the expected string.
    own->getCardAction(own->getCardButton());
    EXPECT_EQ(!own->selectCardBGView()->isHidden() && own->selectCardBGView()->window() == window, c.enabled);
    // Stands for turning over one of the two cards. In a disabled row there was no draw, so this
    // must neither show the view nor produce a card.
    own->showSelectCard(nullptr);
    EXPECT_EQ(!own->selectCardView()->isHidden() && own->selectCardView()->window() == window, c.enabled);
    EXPECT_EQ(own->newRandomCard() != nullptr, c.enabled);
    // Gives the save started by the draw time to reach the backend before it is read back.
    runFor(0.5);
    auto saved = stored();
    // A refused draw ends the row here: count and date must be as they were, and the expectations
    // for after a draw do not apply.
    if (!c.enabled) {
        EXPECT_EQ(saved.freeCardNum(), c.freeDraws) << "nothing spent";
        EXPECT_EQ(saved.cardDate(), dateBefore);
        return;
    }
    EXPECT_EQ(saved.freeCardNum(), c.freeAfter);
    // When no date is due, the old one must survive. Two free draws before a future date become
    // one, and that future date stays.
    EXPECT_EQ(saved.cardDate(), c.dateAfter ? std::optional<std::string>(dayLater) : dateBefore);
    EXPECT_EQ(own->getCardButton()->isEnabled(), c.enabledAfter);
    // By now 1.5 seconds have passed since the draw, so the new countdown has ticked once: 86400 -
    // 1 = 86399 seconds, shown as 23:59:59.
    if (c.dateAfter) {
        runFor(1);
        EXPECT_EQ(own->cardLimitTimeLabel()->text(), "23:59:59后可再次抽卡");
    }
}

// The last free draw leaves the button enabled because an absent date still allows the daily draw.
// The daily draw itself disables it by storing a date a day ahead. Without a server time the daily
// draw is closed, while free draws still work.
INSTANTIATE_TEST_SUITE_P(
    Profile, DrawTableTest,
    ::testing::Values(
        DrawCase{"three free draws", 3, DrawDate::Absent, true, true, true, "", 2, false, true},
        DrawCase{"the last free draw", 1, DrawDate::Absent, true, true, true, "", 0, false, true},
        DrawCase{"free draws before a future date", 2, DrawDate::Future, true, true, true, "", 1, false, true},
        DrawCase{"the daily draw", 0, DrawDate::Absent, true, true, true, "", 0, true, false},
        DrawCase{"the daily draw not due", 0, DrawDate::Future, true, true, false, "00:59:59后可再次抽卡", 0, false, false},
        DrawCase{"the daily draw due again", 0, DrawDate::Past, true, true, true, "", 0, true, false},
        DrawCase{"no clock and no free draw", 0, DrawDate::Absent, false, true, false, "", 0, false, false},
        DrawCase{"no clock but free draws", 2, DrawDate::Absent, false, true, true, "", 1, false, true},
        DrawCase{"an empty catalogue", 3, DrawDate::Absent, true, false, false, "", 3, false, false}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return testenv::caseName(info.index, info.param.name, 24); });

// ---- choose, cancel, and a failed choose ----

class DrawResultTest : public ProfileTest {
protected:
    // The three free draws are saved before the page opens, so it starts with a count of 3. They
    // also set how many free draws a test can make. openOwn keeps the controller in `own`, so its
    // result is not needed here.
    void SetUp() override {
        ProfileTest::SetUp();
        startClock();
        loadCatalogue();
        guideSeen();
        TQCustomUser(me).setFreeCardNum(3);
        ASSERT_TRUE(me->save().ok());
        openOwn();
    }
    // Makes the draw and turns over the first card, but neither chooses nor cancels; the caller
    // does that next. The draw is already spent when this returns.
    void draw() {
        own->getCardAction(own->getCardButton());
        own->selectCardBGView()->cardOneButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        ASSERT_TRUE(own->newRandomCard());
    }
    // The title on the page's own card, not on the card just drawn, so it changes only when a
    // choice is taken over.
    std::string faceTitle() const { return own->cardView()->cardSkillTitleLabel()->text(); }
    // Builds the expected title in the page's format. A missing name or skill name counts as empty
    // text.
    static std::string titleOf(const TQConfig_Card& card) {
        return card.cardName().value_or("") + " · " + card.cardSkillName().value_or("");
    }
};

// The user holds card 7 with serial 0420 before the draw. Cancelling must leave both, while the
// count still goes from 3 to 2, because the draw is paid for when it is made.
TEST_F(DrawResultTest, CancelKeepsTheCardButTheDrawIsSpent) {
    const std::string before = faceTitle();
    draw();
    own->selectCardView()->cancelButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_TRUE(own->selectCardView()->isHidden());
    EXPECT_EQ(stored().cardNo(), 7);
    EXPECT_EQ(stored().cardNumber(), "0420");
    EXPECT_EQ(stored().freeCardNum(), 2);
    EXPECT_EQ(faceTitle(), before);
    EXPECT_EQ(own->getCardNumLabel()->text(), "2");
}

TEST_F(DrawResultTest, ChooseTakesTheCardWithANewSerial) {
    draw();
    // Held before choosing, so the saved user can be compared with the very card that was drawn.
    auto card = own->newRandomCard();
    own->selectCardView()->chooseButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    auto saved = stored();
    EXPECT_EQ(saved.cardNo(), card->cardNo());
    // The card is random, so the expected skill number is worked out from it instead of being
    // written as a constant.
    EXPECT_EQ(saved.skillNum(), TQSkill::initWithCard(card)->skillNumFromLevel());
    // Must stop the test when the serial is missing, since the next line dereferences it.
    ASSERT_TRUE(saved.cardNumber());
    const std::string serial = *saved.cardNumber();
    // The serial is text of exactly four digits, so leading zeros count, as in 0420.
    EXPECT_EQ(serial.size(), 4u);
    EXPECT_TRUE(std::all_of(serial.begin(), serial.end(), [](char d) { return d >= '0' && d <= '9'; })) << serial;
    EXPECT_EQ(faceTitle(), titleOf(*card));
}

TEST_F(DrawResultTest, TheSameCardDrawnAgainGetsANewSerial) {
    auto same = TQShareFunction::defaultFunc()->fetchCardObjectByNo(7);
    ASSERT_TRUE(same);
    // With card 7 as the whole catalogue, a draw can give nothing but the card the user already
    // has. The card has to be fetched first, while the full catalogue is still in place.
    TQShareParam::shareInstance()->setCardConfigArray({same});
    bool changed = false;
    // The limit of three matches the free draws from SetUp. The loop ends at the first serial
    // other than 0420, so the test fails only if all three tries give 0420.
    for (int i = 0; i < 3 && !changed; ++i) {  // a random serial may repeat once in 10000
        draw();
        own->selectCardView()->chooseButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(1);
        EXPECT_EQ(stored().cardNo(), 7);
        changed = stored().cardNumber() != std::optional<std::string>("0420");
    }
    EXPECT_TRUE(changed);
}

// Choosing changes the local user before the backend has answered, so a refusal must put card,
// serial and skill number back together.
TEST_F(DrawResultTest, AFailedChooseRestoresTheLocalUser) {
    const std::string before = faceTitle();
    draw();
    auto local = TQCustomUser(me);
    const int64_t skillNum = local.skillNum();
    // Set after the draw, because the draw saves the user too and this fault is meant for the save
    // made by choosing.
    service->faults().failNext(backend::errc::kConnectionFailed, "records.save");
    own->selectCardView()->chooseButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_EQ(toast(own->view()), TQProfileViewController::kChooseFailedText);
    EXPECT_EQ(local.cardNo(), 7);
    EXPECT_EQ(local.cardNumber(), "0420");
    EXPECT_EQ(local.skillNum(), skillNum);
    EXPECT_EQ(stored().cardNo(), 7);
    EXPECT_EQ(faceTitle(), before);
    // A later save of the user sends no card the server refused.
    ASSERT_TRUE(me->save().ok());
    EXPECT_EQ(stored().cardNo(), 7);
    EXPECT_EQ(stored().cardNumber(), "0420");
}

// ---- the review offer ----

class ReviewOfferTest : public DrawResultTest {
protected:
    // Stores the switch on the backend and then fetches the parameters, so that the client has the
    // new value before the next draw. The wait ends when the fetch has called back.
    void setSwitch(int64_t value) {
        ASSERT_FALSE(service->setParameter(TQProfileViewController::kReviewSwitch, value));
        bool fetched = false;
        backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError) { fetched = true; });
        ASSERT_TRUE(runUntil([&] { return fetched; }));
    }
    // A draw cancelled: the offer comes after it when it comes at all.
    std::shared_ptr<ui::AlertView> drawAndCancel() {
        draw();
        own->selectCardView()->cancelButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        runFor(0.5);
        return frontAlert();
    }
    // Reads the local flag that marks the offer as taken; it must stay false after a decline or a
    // failed grant.
    bool granted() const { return fnd::UserDefaults::standard()->boolValue(TQProfileViewController::kGoodCommentFlag); }
};

TEST_F(ReviewOfferTest, OnlyTheSwitchValueOneOffers) {
    // These two values and the 1 below use up exactly the three free draws: 3, 2, 1, 0.
    for (int64_t value : {0, 2}) {
        setSwitch(value);
        EXPECT_FALSE(drawAndCancel()) << value;
    }
    setSwitch(1);
    auto offer = drawAndCancel();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->title(), TQProfileViewController::kReviewTitle);
    EXPECT_EQ(offer->message(), TQProfileViewController::kReviewMessage);
    EXPECT_EQ(offer->buttonTitleAtIndex(0), TQProfileViewController::kReviewDecline);
    EXPECT_EQ(offer->buttonTitleAtIndex(1), TQProfileViewController::kReviewAccept);
}

TEST_F(ReviewOfferTest, DeclinedComesBackAcceptedGrantsThreeOnce) {
    setSwitch(1);
    auto offer = drawAndCancel();  // 3 → 2
    ASSERT_TRUE(offer);
    // Button 0 declines. That changes neither the count nor the flag, which is why the next draw
    // may offer again.
    offer->dismissWithClickedButtonIndex(0, false);
    runFor(0.5);
    EXPECT_EQ(stored().freeCardNum(), 2);
    EXPECT_FALSE(granted());
    offer = drawAndCancel();  // 2 → 1, offered again
    ASSERT_TRUE(offer);
    offer->dismissWithClickedButtonIndex(1, false);
    runFor(1);
    // One draw was left after the second cancel, and accepting adds three: 1 + 3 = 4.
    EXPECT_EQ(stored().freeCardNum(), 4);
    EXPECT_TRUE(granted());
    EXPECT_EQ(own->getCardNumLabel()->text(), "4");
    EXPECT_TRUE(own->getCardButton()->isEnabled());
    EXPECT_FALSE(drawAndCancel()) << "offered once";
    // The choose path offers too, and not again either.
    draw();
    own->selectCardView()->chooseButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(0.5);
    EXPECT_FALSE(frontAlert());
}

TEST_F(ReviewOfferTest, AFailedGrantIsTakenBackAndOfferedAgain) {
    setSwitch(1);
    auto offer = drawAndCancel();  // 3 → 2
    ASSERT_TRUE(offer);
    // The fault comes after drawAndCancel has run its half second, so it is aimed at the save of
    // the grant and not at that of the draw.
    service->faults().failNext(backend::errc::kConnectionFailed, "records.save");
    offer->dismissWithClickedButtonIndex(1, false);
    runFor(1);
    EXPECT_EQ(toast(own->view()), TQProfileViewController::kGrantFailedText);
    // The local count must fall back to 2. If the refused three stayed, the second acceptance
    // would end at 2 + 3 + 3 = 8 instead of 5.
    EXPECT_EQ(TQCustomUser(me).freeCardNum(), 2);
    EXPECT_FALSE(granted());
    // The offer returns by itself after the failure, without another draw.
    offer = frontAlert();
    ASSERT_TRUE(offer) << "offered again";
    offer->dismissWithClickedButtonIndex(1, false);
    runFor(1);
    EXPECT_EQ(stored().freeCardNum(), 5) << "three in total, not six";
    EXPECT_TRUE(granted());
}

// ---- the countdown ----

TEST(CountdownText, WholeSecondsAndHoursPastADay) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // Hours are not wrapped at a day: 90061 seconds are 25 hours (90000), one minute and one
    // second. Negative time is shown as zero.
    for (const Case& c : {Case{0, "00:00:00"}, Case{59, "00:00:59"}, Case{3600, "01:00:00"}, Case{86399, "23:59:59"},
                          Case{90061, "25:01:01"}, Case{-5, "00:00:00"}})
        EXPECT_EQ(tq::countdownText(c.seconds), c.text) << c.seconds;
}

TEST_F(ProfileTest, CountdownTicksAcrossMinuteAndHourAndEndsAtZero) {
    startClock();
    loadCatalogue();
    guideSeen();
    // The extra second is used up by openOwn, so the first text read is a full hour: 3601 - 1 =
    // 3600.
    TQCustomUser(me).setCardDate(serverTimeIn(3601));
    ASSERT_TRUE(me->save().ok());
    auto own = openOwn();  // the first tick comes a second after the countdown started
    EXPECT_EQ(own->cardLimitTimeLabel()->text(), "01:00:00后可再次抽卡");
    runFor(1);
    EXPECT_EQ(own->cardLimitTimeLabel()->text(), "00:59:59后可再次抽卡");
    // Two seconds are gone before this line and 60 after it: 3601 - 60 = 3541, which is 59 minutes
    // and 1 second.
    runFor(58);
    EXPECT_EQ(own->cardLimitTimeLabel()->text(), "00:59:01后可再次抽卡");
    runFor(1);
    EXPECT_EQ(own->cardLimitTimeLabel()->text(), "00:59:00后可再次抽卡");
    runFor(1);
    EXPECT_EQ(own->cardLimitTimeLabel()->text(), "00:58:59后可再次抽卡");
    EXPECT_FALSE(own->getCardButton()->isEnabled());
    // 62 seconds have passed so far, and 62 + 3539 = 3601 brings the countdown to zero. Zero is
    // still shown for its full second with the button disabled; one tick later the label hides,
    // the button opens and the timer is gone.
    runFor(3539);
    EXPECT_EQ(own->cardLimitTimeLabel()->text(), "00:00:00后可再次抽卡");
    EXPECT_FALSE(own->cardLimitTimeLabel()->isHidden());
    EXPECT_FALSE(own->getCardButton()->isEnabled());
    runFor(1);
    EXPECT_TRUE(own->cardLimitTimeLabel()->isHidden());
    EXPECT_TRUE(own->getCardButton()->isEnabled());
    EXPECT_FALSE(own->cardTimer());
}

TEST_F(ProfileTest, TheDrawWaitsForTheClockAndTheCatalogue) {
    // The catalogue is loaded but the clock has no time, so the missing time alone keeps the
    // button disabled.
    startClock(false);
    loadCatalogue();
    guideSeen();
    auto own = openOwn();
    EXPECT_FALSE(own->getCardButton()->isEnabled());
    // The clock's time arrives (announced as the clock announces it).
    fnd::Settings::shared()->set("backend_base_url", baseUrl);
    // The base URL has to be restored before this call, or the clock would ask the unreachable one
    // again. The button must then open on the page already shown, without reopening it.
    clock->getRealTime();
    ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 10));
    EXPECT_TRUE(own->getCardButton()->isEnabled());
}

// ---- activities, five more at a time ----

TEST(ActivityPages, LocalPagingTable) {
    // One row: how many activities exist, how many show at first, whether more are announced, and
    // how many show after each scroll. A full first page announces more even when nothing follows:
    // with 5, the scroll still shows 5. With 7 it goes 5, 7, 7.
    struct Case {
        size_t count;
        size_t shownFirst;
        bool moreFirst;
        std::vector<size_t> shownAfterScrolls;
    };
    for (const Case& c : {Case{0, 0, false, {0}}, Case{4, 4, false, {4}}, Case{5, 5, true, {5, 5}},
                          Case{7, 5, true, {7, 7}}, Case{10, 5, true, {10, 10, 10}}}) {
        TQActivityPages::List posted;
        // The objects are empty and are told apart by their pointers. They are added oldest first,
        // so the pages have to reverse the list.
        for (size_t i = 0; i < c.count; ++i) posted.push_back(std::make_shared<TQActivity>());
        TQActivityPages pages;
        EXPECT_EQ(pages.refresh(posted), c.moreFirst) << c.count;
        EXPECT_EQ(pages.currentActivityArr().size(), c.shownFirst) << c.count;
        // Skipped for zero activities, because front() must not be called on an empty vector.
        if (c.count) {
            EXPECT_EQ(pages.activityArr().front(), posted.back()) << "newest first";
            EXPECT_EQ(pages.currentActivityArr().front(), posted.back());
        }
        for (size_t shown : c.shownAfterScrolls) {
            pages.addNext();
            EXPECT_EQ(pages.currentActivityArr().size(), shown) << c.count;
        }
        // The rows are always the newest ones, in order.
        for (size_t i = 0; i < pages.currentActivityArr().size(); ++i)
            EXPECT_EQ(pages.currentActivityArr()[i], pages.activityArr()[i]);
        // A refresh starts over without duplicates.
        pages.refresh(posted);
        EXPECT_EQ(pages.currentActivityArr().size(), c.shownFirst);
        // The page counter must be back at one however many scrolls came before, or the next
        // scroll would skip rows.
        EXPECT_EQ(pages.activityIndex(), 1);
    }
}

TEST_F(ProfileTest, OwnActivitiesListSevenThenTwoMoreRefreshWithoutDuplicates) {
    startClock();
    loadCatalogue();
    guideSeen();
    auto own = openOwn();
    EXPECT_FALSE(own->userActivityNoticeImageView()->isHidden()) << "no activities yet";
    EXPECT_FALSE(kinds::PullToRefresh::showsInfiniteScrolling(own->userActivityTableView()));
    std::vector<std::shared_ptr<TQActivity>> posted;
    // Posted while the page is already open, so the list stays empty until the refresh below.
    // post() runs a second after each one, which gives the order its distinct times.
    for (int i = 0; i < 7; ++i) posted.push_back(post("动态" + std::to_string(i), i % 2));
    own->activityDataRefresh();
    own->activityDataRefresh();  // ignored while the first one runs
    runFor(1);
    auto table = own->userActivityTableView();
    EXPECT_TRUE(own->userActivityNoticeImageView()->isHidden());
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    // Compared by id and not by pointer, because the page holds objects from its own fetch.
    EXPECT_EQ(own->activityPages().currentActivityArr().front()->objectId(), posted.back()->objectId());
    EXPECT_TRUE(kinds::PullToRefresh::showsInfiniteScrolling(table));
    // The first page holds five of the seven. This call adds the remaining two, and the next one
    // must find nothing to add.
    own->addActivityData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
    own->addActivityData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
}

// ---- the head and the pages follow the drags ----

TEST(ProfileMotion, HeadSnapAndPageSwitchThresholds) {
    using namespace tq::profile;
    // The head's offset when the drag began and when it ended, and where it must settle; 64 is
    // closed and 232 is open. It takes 10 points to change over: 64 to 73 falls back, 64 to 74
    // opens. A start at neither end gives no target.
    struct Snap {
        double began, offset;
        std::optional<double> target;
    };
    for (const Snap& s : {Snap{64, 73, 64}, Snap{64, 74, 232}, Snap{232, 223, 232}, Snap{232, 222, 64},
                          Snap{150, 100, std::nullopt}})
        EXPECT_EQ(headSnapTarget(s.began, s.offset), s.target) << s.began << " → " << s.offset;
    // Scrolling moves the head by the same distance the other way, held between 64 and 232: 232 -
    // 30 = 202, 100 - 80 = 20 becomes 64, and 200 + 80 = 280 becomes 232.
    EXPECT_EQ(headOffsetAfterScroll(232, 30), 202);
    EXPECT_EQ(headOffsetAfterScroll(100, 80), 64);
    EXPECT_EQ(headOffsetAfterScroll(200, -80), 232);
    // The same idea for the pages, with a width of 320 and a threshold of 20 points in either
    // direction. A drag that did not move decides no page.
    struct Turn {
        double began, x;
        std::optional<Page> page;
    };
    for (const Turn& t : {Turn{0, 19, Page::Card}, Turn{0, 20, Page::Activities}, Turn{320, 301, Page::Activities},
                          Turn{320, 300, Page::Card}, Turn{0, 0, std::nullopt}})
        EXPECT_EQ(pageAfterDrag(moveOf(t.began, t.x), t.x, 320), t.page) << t.began << " → " << t.x;
}

TEST_F(ProfileTest, DragsTurnThePageAndSnapTheHead) {
    startClock();
    loadCatalogue();
    guideSeen();
    auto own = openOwn();
    auto pages = own->profileScrollView();
    // Calls the scroll delegate methods in the order of a real drag. The target goes in by
    // reference and the controller rewrites it, so the returned point is where the page will come
    // to rest.
    auto drag = [&](ui::ScrollView& view, ui::Point to) {
        own->scrollViewWillBeginDragging(view);
        view.setContentOffset(to);
        ui::Point target = to;
        own->scrollViewWillEndDragging(view, {}, target);
        return target;
    };
    EXPECT_EQ(drag(*pages, {19, 0}).x, 0);
    EXPECT_TRUE(own->selectCardButton()->isSelected());
    EXPECT_EQ(drag(*pages, {20, 0}).x, 320);
    EXPECT_TRUE(own->selectActivityButton()->isSelected());
    EXPECT_EQ(own->boundryImageConstraint()->constant(), -47);
    // The list dragged up by 9 points from an open head: it snaps back open; by 10 it closes.
    auto list = own->userActivityTableView();
    own->scrollViewWillBeginDragging(*list);
    // Places the head by hand, as if the list's scrolling had moved it, so that only the snap at
    // the end of the drag is tested.
    own->topConstraint()->setConstant(223);
    ui::Point target;
    own->scrollViewWillEndDragging(*list, {}, target);
    runFor(0.5);
    EXPECT_EQ(own->topConstraint()->constant(), 232);
    own->scrollViewWillBeginDragging(*list);
    own->topConstraint()->setConstant(222);
    own->scrollViewWillEndDragging(*list, {}, target);
    runFor(0.5);
    EXPECT_EQ(own->topConstraint()->constant(), 64);
    // The closed head is moved up as a whole and not squeezed: 64 - 232 = -168.
    EXPECT_EQ(own->headView()->frame().y(), 64 - 232);
}

// ---- the avatar ----

TEST_F(ProfileTest, TheGuideLeadsToThePickerAndTheAvatarIsUploaded) {
    // guideSeen() is left out on purpose here, since the guide has to appear and lead to the
    // picker.
    startClock();
    loadCatalogue();
    // The photo library must be set before the picker opens, as the test picks its first item.
    fnd::Settings::shared()->set("photo_library", fnd::paths::resourceDir() + "/photos");
    auto own = openOwn();
    ASSERT_TRUE(own->guide());
    EXPECT_TRUE(own->guide()->isShown());
    // One action both records the guide as seen and opens the picker.
    own->guide()->doUserGuideAction();
    runFor(1);
    EXPECT_TRUE(fnd::UserDefaults::standard()->boolValue(TQProfileViewController::kGuideFlag));
    ASSERT_TRUE(own->mediaPicker());
    auto picker = own->mediaPicker()->pickerController();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->pickItemAtIndex(0));
    ASSERT_TRUE(picker->confirmEditing());
    runFor(2);
    auto saved = stored();
    ASSERT_TRUE(saved.avatarUrl());
    EXPECT_EQ(TQCustomUser(me).avatarUrl(), saved.avatarUrl());
    // Back from the picker the head is built from the uploaded file.
    EXPECT_EQ(kinds::RemoteImageView::imageURL(own->profileImageView()), saved.avatarUrl());
    // The head must have left the default picture, not merely stored a new URL.
    EXPECT_NE(own->avatarImageView()->image(), own->profileViewModel().profileDefaultImage());
    // No guide on the next appearance.
    own->viewWillAppear(false);
    EXPECT_FALSE(own->guide()->isShown());
}

TEST_F(ProfileTest, AFailedUploadOrSaveLeavesTheOldAvatar) {
    startClock();
    loadCatalogue();
    guideSeen();
    auto own = openOwn();
    auto picture = ui::Image::filled({40, 40}, 1, ui::Color::red());
    // The two faults hit the two steps in turn: sending the file, then saving the user with its
    // URL. Either failure must leave both the stored and the local user without an avatar, so the
    // same page can serve both rounds.
    for (const char* fault : {"files.upload", "records.save"}) {
        service->faults().failNext(backend::errc::kInternal, fault);
        own->uploadAvatarImage(picture);
        runFor(1);
        EXPECT_FALSE(stored().avatarUrl()) << fault;
        EXPECT_FALSE(TQCustomUser(me).avatarUrl()) << fault;
        EXPECT_NE(own->avatarImageView()->image(), picture) << fault;
    }
}

// ---- painted ----

TEST_F(ProfileTest, CardPageWithCountdownPaints) {
    startClock();
    loadCatalogue();
    guideSeen();
    TQCustomUser(me).setCardDate(serverTimeIn(7200));
    ASSERT_TRUE(me->save().ok());
    auto own = openOwn();
    own->tableViewAndHeadViweUpAnimation();  // the head closed: the draw button is in sight
    runFor(1);
    // Rendered at two pixels per point, which is why the point coordinates below are doubled
    // before a pixel is read.
    auto image = ui::Renderer::renderScreen(2);
    ASSERT_TRUE(image);
    // Writes a picture to look at when the variable names a folder; the checks below do not depend
    // on it.
    if (const char* dir = std::getenv("PROFILE_SHOTS")) ui::Renderer::writePNG(*window, std::string(dir) + "/own_card_page.png", 2);
    auto label = own->cardLimitTimeLabel();
    EXPECT_EQ(label->text(), "01:59:58后可再次抽卡");  // two seconds after opening
    ui::Rect text = label->convertRectToView(label->bounds(), window);
    int dark = 0, white = 0;
    for (int y = static_cast<int>(text.minY() * 2); y < static_cast<int>(text.maxY() * 2); ++y)
        for (int x = static_cast<int>(text.minX() * 2); x < static_cast<int>(text.maxX() * 2); ++x) {
            ui::Color c = image->colorAt(x, y);
            // Counts medium grey pixels, with red and blue nearly equal, as the plate, and nearly
            // white ones as the text. The limits below are minimum counts, so small changes in the
            // glyphs do not matter.
            if (c.r > 0.4 && c.r < 0.6 && std::abs(c.r - c.b) < 0.05) ++dark;
            if (c.r > 0.9 && c.g > 0.9 && c.b > 0.9) ++white;
        }
    EXPECT_GT(dark, 500) << "the label's dark plate";
    EXPECT_GT(white, 50) << "its text";
    // The disabled draw button is grey, not the accent green.
    auto button = own->getCardButton();
    ui::Rect b = button->convertRectToView(button->bounds(), window);
    // Samples one pixel 10 points in from the left edge at half height. In grey, red and green are
    // almost equal, while an accent green would set them apart.
    ui::Color mid = image->colorAt(static_cast<int>(b.minX() * 2 + 20), static_cast<int>(b.midY() * 2));
    EXPECT_LT(std::abs(mid.r - mid.g), 0.1);
}

// Nothing in this setup verifies a phone number, so the notice has to be visible as soon as the
// page has opened.
TEST_F(ProfileTest, PhoneNoticeWhileTheNumberIsUnverified) {
    startClock();
    loadCatalogue();
    guideSeen();
    auto own = openOwn();
    EXPECT_FALSE(own->noticeImageView()->isHidden());
}

}  // namespace
}  // namespace profiletest
