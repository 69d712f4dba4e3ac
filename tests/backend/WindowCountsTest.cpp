// The one window counter of the service's limits, on its own database: counts whose window has
// ended go a few at a time as new ones come (through the index of their windows' ends, so no
// ask scans the table), a refused ask is counted only on the caps that count refusals and
// only up to twice their bound, and a table of an older store is brought over with its counts.
#include <gtest/gtest.h>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Database.h"
#include "platform/backend/service/WindowCounts.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backend::WindowCounts;

class WindowCountsTest : public testenv::Test {
protected:
    void SetUp() override {
        auto [opened, error] = backend::Database::open(":memory:");
        ASSERT_FALSE(error) << error->description;
        db = std::move(opened);
        ASSERT_FALSE(WindowCounts(*db).createSchema());
    }
    int64_t rows() {
        auto stmt = db->prepare("SELECT count(*) FROM window_counts");
        return stmt.step() ? stmt.columnInt(0) : -1;
    }
    static fnd::Error refusal() { return fnd::Error(1, "test", "refused"); }

    std::unique_ptr<backend::Database> db;
};

TEST_F(WindowCountsTest, EndedCountsGoAsNewOnesComeAndCountNoLonger) {
    WindowCounts counts(*db);
    // A day of one ask a second from ever new subjects, in windows of a minute: the table holds
    // about a minute of them, not a day.
    int64_t most = 0;
    for (int second = 0; second < 3600; ++second) {
        ASSERT_FALSE(counts.admit({{"ask", "subject" + std::to_string(second), 1}}, 60, second, refusal()));
        most = std::max(most, rows());
    }
    EXPECT_LE(most, 64) << "counts past their window stayed";
    EXPECT_EQ(counts.total("ask", "subject3599", 60, 3599), 1);
    EXPECT_EQ(counts.total("ask", "subject3500", 60, 3599), 0) << "counted past its window";
    // One cap of a day beside them keeps its count while the minute's go.
    ASSERT_FALSE(counts.admit({{"daily", "me", 1}}, 86400, 3600, refusal()));
    for (int second = 3601; second < 3800; ++second)
        ASSERT_FALSE(counts.admit({{"ask", "late" + std::to_string(second), 1}}, 60, second, refusal()));
    EXPECT_EQ(counts.total("daily", "me", 86400, 3800), 1);
    // A check counts nothing.
    EXPECT_TRUE(counts.check({{"daily", "me", 1}}, 86400, 3800, refusal()));
    EXPECT_EQ(counts.total("daily", "me", 86400, 3800), 1);
}

TEST_F(WindowCountsTest, ARefusalIsCountedOnlyWhereCapsSayAndBoundedThere) {
    WindowCounts counts(*db);
    const fnd::Error own(7, "test", "the pair's own refusal");
    auto ask = [&](double at) {
        return counts.admit({{"pair", "a>b", 3, 1, true, own}, {"target", "b", 100}}, 60, at, refusal());
    };
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(ask(i));
    // Past the pair's bound: refused with its own refusal, counted on the pair only, and only
    // until the pair holds twice its bound.
    for (int i = 3; i < 20; ++i) {
        auto e = ask(i);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 7);
    }
    EXPECT_EQ(counts.total("pair", "a>b", 60, 20), 6);
    EXPECT_EQ(counts.total("target", "b", 60, 20), 3);
    // The refusals keep him out after his admitted sends have left the window.
    EXPECT_TRUE(ask(61));
    EXPECT_FALSE(ask(90)) << "admitted once every count of his has left the window";
}

TEST_F(WindowCountsTest, AnOlderStoresCountsAreKeptAndEndADayOn) {
    auto [opened, error] = backend::Database::open(":memory:");
    ASSERT_FALSE(error);
    auto& old = *opened;
    ASSERT_FALSE(old.exec(
        "CREATE TABLE window_counts (kind TEXT NOT NULL, subject TEXT NOT NULL, at REAL NOT NULL, amount INTEGER NOT NULL);"
        "CREATE INDEX window_counts_subject ON window_counts (kind, subject, at);"
        "INSERT INTO window_counts VALUES ('sms.request.number', '138', 1000, 1), ('signup.address', '1.2.3.4', 1000, 1);"));
    WindowCounts counts(old);
    ASSERT_FALSE(counts.createSchema());
    ASSERT_FALSE(counts.createSchema()) << "a second open finds it done";
    EXPECT_EQ(counts.total("sms.request.number", "138", 3600, 2000), 1);
    // A day on, the next count takes them away.
    ASSERT_FALSE(counts.admit({{"ask", "x", 1}}, 60, 1000 + 86400, refusal()));
    auto stmt = old.prepare("SELECT count(*) FROM window_counts");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnInt(0), 1);
}

}  // namespace
