/*
 * Runs the server-synchronised clock against a simulated backend and a manually advanced clock. A
 * request yields a Date header, which becomes the current time as text in the stored zone; a
 * notification is posted and a one-second timer then keeps the time moving. A failed request
 * raises an alert whose button retries. End times are compared with the current time as text, so
 * much of the checking concerns zones and formats. Settings and faults have to be in place before
 * the clock sends its request.
 */
#include "app/service/YVTimeSystem.h"

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/alert/AlertView.h"
#include "tests/app/AppTest.h"

namespace {

// Tests that need a running clock start from syncedClock(); those about failure take the clock
// directly, since waiting for a time that does not come would fail them.
class YVTimeSystemTest : public apptest::AppTest {
protected:
    // The clock, synchronised with the backend (whose clock is the test's manual clock:
    // 2015-12-13 08:00:00 UTC, read in Asia/Shanghai).
    std::shared_ptr<YVTimeSystem> syncedClock() {
        auto clock = YVTimeSystem::sharedInstance();
        // The answer is delivered through the run loop, so it has to be run until the text
        // appears. EXPECT is used because a fatal ASSERT cannot appear in a function that returns
        // a value.
        EXPECT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
        return clock;
    }
};

TEST_F(YVTimeSystemTest, DateHeaderIsReadInTheStoredZoneAndTicks) {
    int arrived = 0;
    // Registered before the clock is fetched so the first arrival is not missed. The callback
    // refers to a local counter, which is why the observer is removed before the test ends.
    auto token = fnd::NotificationCenter::defaultCenter()->addObserver(
        this, YVTimeSystem::kTimeArrivedNotification, [&](const fnd::Notification&) { ++arrived; });
    auto clock = syncedClock();
    // 08:00 UTC is 16:00 in Shanghai; only the text carries the zone, while curDate() holds the
    // instant itself.
    EXPECT_EQ(clock->curDateStr(), "2015-12-13 16:00:00");
    ASSERT_TRUE(clock->curDate());
    EXPECT_EQ(clock->curDate()->seconds, testenv::Environment::kStartTime);
    EXPECT_EQ(arrived, 1);
    ASSERT_TRUE(clock->curTimer());
    EXPECT_TRUE(clock->curTimer()->isValid());

    runFor(2);
    EXPECT_EQ(clock->curDateStr(), "2015-12-13 16:00:02");
    EXPECT_EQ(clock->curDate()->seconds, testenv::Environment::kStartTime + 2);
    EXPECT_EQ(clock->getOneDayAfterTime(), "2015-12-14 16:00:02");
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(YVTimeSystemTest, ComparesTimesAsText) {
    auto clock = syncedClock();  // now "2015-12-13 16:00:00"
    // Text order matches time order as long as both sides have the fixed-width form with the
    // largest unit first. A text that is a prefix of the other sorts first: the bare date is a
    // prefix of now, so it has passed, while now is a prefix of the ".5" text, so that one has
    // not.
    struct Case {
        std::optional<std::string> time;
        bool passed;
    } cases[] = {
        {std::nullopt, true},                     // a missing end time has passed
        {"2015-12-13 16:00:00", true},            // equal counts as passed
        {"2015-12-13 16:00:01", false},           // one second later has not
        {"2015-12-13 15:59:59", true},
        {"2015-12-14 00:00:00", false},
        {"2015-12-13", true},                     // a bare date sorts before that day's times
        {"2015-12-13 16:00:00.5", false},         // text order, not time order
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock->curDateStrMoreThanDateStr(c.time), c.passed) << c.time.value_or("(none)");
    // The records see the same clock.
    EXPECT_FALSE(TQServerTime::hasPassed(std::string("2015-12-13 16:00:01")));
}

TEST_F(YVTimeSystemTest, BeforeTheFirstServerDateEveryTimeHasPassed) {
    // Set before the clock is first fetched, so no server time ever arrives. Without one, even a
    // date in 2099 or a text that is no date counts as passed, so timed effects read as ended
    // until the clock is synchronised.
    service->faults().setUnreachable(true);
    auto clock = YVTimeSystem::sharedInstance();
    runFor(1);
    EXPECT_FALSE(clock->curDateStr());
    EXPECT_FALSE(clock->curDate());
    EXPECT_FALSE(clock->getOneDayAfterTime());
    for (const char* t : {"2015-12-13 16:00:00", "2099-01-01 00:00:00", "", "zzz"})
        EXPECT_TRUE(clock->curDateStrMoreThanDateStr(std::string(t))) << t;
    EXPECT_TRUE(clock->curDateStrMoreThanDateStr(std::nullopt));
    EXPECT_TRUE(TQServerTime::hasPassed(std::string("2099-01-01 00:00:00")));
}

TEST_F(YVTimeSystemTest, FailedRequestsShowTheAlertAndRetryUntilOneTimerRuns) {
    service->faults().setUnreachable(true);
    int arrived = 0;
    fnd::NotificationCenter::defaultCenter()->addObserver(this, YVTimeSystem::kTimeArrivedNotification,
                                                          [&](const fnd::Notification&) { ++arrived; });
    auto clock = YVTimeSystem::sharedInstance();
    ASSERT_TRUE(runUntil([] { return ui::AlertView::topAlert() != nullptr; }, 5));
    auto alert = ui::AlertView::topAlert();
    EXPECT_EQ(alert->title(), "友情提示");
    EXPECT_EQ(alert->message(), "网络连接错误");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "重新加载");

    // A retry that fails again brings the alert back.
    ASSERT_TRUE(alert->tapButtonAtIndex(0));
    // Waiting for a different alert keeps the one just tapped from ending the wait early.
    ASSERT_TRUE(runUntil([&] { auto top = ui::AlertView::topAlert(); return top && top != alert; }, 5));
    EXPECT_FALSE(clock->curDateStr());
    // The timer starts with the first good answer; until then there is no time for it to move on.
    EXPECT_FALSE(clock->curTimer());

    service->faults().setUnreachable(false);
    ASSERT_TRUE(ui::AlertView::topAlert()->tapButtonAtIndex(0));
    ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
    runFor(1);
    EXPECT_EQ(ui::AlertView::topAlert(), nullptr);
    EXPECT_EQ(arrived, 1);
    auto timer = clock->curTimer();
    ASSERT_TRUE(timer && timer->isValid());

    // Once the tick runs, asking again sends nothing and starts no second timer.
    clock->doNewLoad();
    clock->getRealTime();
    runFor(2);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(clock->curTimer(), timer);
    // The one second run after the successful retry and the two here make 16:00:03.
    EXPECT_EQ(clock->curDateStr(), "2015-12-13 16:00:03");
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(YVTimeSystemTest, ResponseWithoutUsableDateHeaderCountsAsFailed) {
    struct Case {
        const char* name;
        std::optional<std::string> date;
    } cases[] = {{"missing", std::nullopt}, {"garbage", std::string("yesterday")}, {"empty", std::string("")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own host, so a handler registered for one cannot answer another.
        std::string base = std::string("https://clock-") + c.name + ".test";
        auto date = c.date;
        fnd::UrlSession::shared()->registerHandler(base, [date](const fnd::UrlRequest&) {
            fnd::UrlResponse response;
            // Status 200 with no transport error leaves the header as the sole reason to fail.
            response.status = 200;
            if (date) response.headers["Date"] = *date;
            return std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError>(response, std::nullopt);
        });
        // The base address must be set before getRealTime(), which sends the request there.
        fnd::Settings::shared()->set("backend_base_url", base);
        auto clock = std::make_shared<YVTimeSystem>();
        clock->getRealTime();
        ASSERT_TRUE(runUntil([] { return ui::AlertView::topAlert() != nullptr; }, 5));
        EXPECT_FALSE(clock->curDateStr());
        EXPECT_FALSE(clock->curTimer());
        // Index -1 is no button, so the alert closes without a retry. An alert still showing would
        // satisfy the next case's wait before its own request had failed.
        ui::AlertView::topAlert()->dismissWithClickedButtonIndex(-1, false);
        runFor(1);
        fnd::UrlSession::shared()->unregisterHandler(base);
    }
}

TEST_F(YVTimeSystemTest, MissedTicksDoNotMakeTheClockFallBehind) {
    auto clock = syncedClock();
    runFor(2);
    EXPECT_EQ(clock->curDateStr(), "2015-12-13 16:00:02");

    // The main thread is blocked (or the app suspended) for 60 s: no tick fires meanwhile.
    fnd::Clock::shared().advance(60);
    // Advancing the clock fires nothing by itself; this single pass lets the late tick run. It has
    // to add the full time elapsed, 2 + 60 = 62 s or 16:01:02, where counting ticks would give
    // 16:00:03.
    fnd::RunLoop::main().runOnce();
    EXPECT_EQ(clock->curDateStr(), "2015-12-13 16:01:02");
    runFor(1);
    EXPECT_EQ(clock->curDateStr(), "2015-12-13 16:01:03");
    EXPECT_EQ(clock->curDate()->seconds, testenv::Environment::kStartTime + 63);
}

TEST_F(YVTimeSystemTest, StoredTimesMeanOneInstantOnDevicesInEveryZone) {
    // A writer in Los Angeles gives a one-hour effect; readers elsewhere see it end on time.
    fnd::Settings::shared()->set("time_zone", "America/Los_Angeles");
    auto writer = syncedClock();
    EXPECT_EQ(writer->curDateStr(), "2015-12-13 16:00:00");
    std::string end = writer->getDateString(fnd::Date{writer->curDate()->seconds + 3600}, YVTimeSystem::kStyleDateTime);
    EXPECT_EQ(end, "2015-12-13 17:00:00");
    // What a person sees stays in his own zone.
    EXPECT_EQ(writer->getDateString(*writer->curDate(), YVTimeSystem::kStyleTime), "00:00:00");

    std::shared_ptr<YVTimeSystem> reader;
    for (const char* zone : {"Pacific/Auckland", "Europe/London", "Asia/Shanghai", "America/Los_Angeles"}) {
        // The restart discards the previous shared clock, so the next one is created with the new
        // zone already set.
        restartApp();
        fnd::Settings::shared()->set("time_zone", zone);
        reader = syncedClock();
        EXPECT_EQ(reader->curDateStr(), "2015-12-13 16:00:00") << zone;
        EXPECT_FALSE(reader->curDateStrMoreThanDateStr(end)) << zone;
        EXPECT_EQ(reader->getDate(end, YVTimeSystem::kStyleDateTime),
                  (fnd::Date{testenv::Environment::kStartTime + 3600})) << zone;
    }
    // After 3599 s the text is 16:59:59, still before the end; one second later the two are equal,
    // which counts as passed.
    runFor(3599);
    EXPECT_FALSE(reader->curDateStrMoreThanDateStr(end));
    runFor(1);
    EXPECT_TRUE(reader->curDateStrMoreThanDateStr(end));
}

TEST_F(YVTimeSystemTest, TheStoredZoneIsASetting) {
    fnd::Settings::shared()->set(YVTimeSystem::kStoredZoneSetting, "Europe/London");
    // London is on UTC in December, so the text matches the backend's 08:00.
    EXPECT_EQ(syncedClock()->curDateStr(), "2015-12-13 08:00:00");
    // A zone the system does not know falls back to the service's zone.
    fnd::Settings::shared()->set(YVTimeSystem::kStoredZoneSetting, "Mars/Olympus");
    EXPECT_EQ(YVTimeSystem().getDateString(fnd::Date{testenv::Environment::kStartTime}, 0), "2015-12-13 16:00:00");
}

TEST_F(YVTimeSystemTest, DateStylesFormatAndParse) {
    YVTimeSystem clock;
    fnd::Date at{testenv::Environment::kStartTime + 3 * 3600 + 4 * 60 + 5};  // 19:04:05 in Shanghai
    // Style 1 is the time, 2 minutes and seconds, 3 the date and 0 the full form; an unknown style
    // such as 9 is treated as 0.
    struct Case {
        int64_t style;
        const char* text;
    } cases[] = {
        {1, "19:04:05"}, {2, "04:05"}, {3, "2015-12-13"}, {0, "2015-12-13 19:04:05"}, {9, "2015-12-13 19:04:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clock.getDateString(at, c.style), c.text) << c.style;
        // Only success is checked here, because a text like "04:05" has lost the date and hour
        // needed to get the same instant back.
        EXPECT_TRUE(clock.getDate(c.text, c.style).has_value()) << c.style;
    }
    EXPECT_EQ(clock.getDate("2015-12-13 19:04:05", 0), at);
    // A bare date means midnight in Shanghai, 16 hours before the 16:00 start.
    EXPECT_EQ(clock.getDate("2015-12-13", 3), (fnd::Date{testenv::Environment::kStartTime - 16 * 3600}));
    // Parsing is strict: the text must hold all the parts of its style, and month 13 is refused
    // rather than carried into the next year.
    EXPECT_FALSE(clock.getDate("2015-12-13", 0));
    EXPECT_FALSE(clock.getDate("19:04", 1));
    EXPECT_FALSE(clock.getDate("2015-13-40 00:00:00", 0));
}

}  // namespace
