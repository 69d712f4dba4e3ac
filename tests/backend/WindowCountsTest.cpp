// The one window counter of the service's limits, on its own database: counts whose window has
// ended go a few at a time as new ones come (through the index of their windows' ends, so no
// ask scans the table), a refused ask is counted only on the caps that count refusals and
// only up to twice their bound, and a table of an older store is brought over with its counts.
// The writer's connection keeps the totals in memory: they follow the table through every write
// (counted, added, forgotten), counts rolled back (a savepoint, a whole transaction), time going
// back, a restart and a reader's view. What its transactions count is written about once a
// second, one row per subject, and when it closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <random>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/bounds/HeldCountsWriter.h"
#include "platform/backend/service/bounds/WindowCounts.h"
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

// What the table itself sums for `kind` and `subject` within the window.
int64_t tableSum(backend::Database& db, const std::string& kind, const std::string& subject, double window, double now) {
    auto stmt = db.prepare("SELECT IFNULL(sum(amount), 0) FROM window_counts WHERE kind = ? AND subject = ? AND at > ?");
    stmt.bindAll({kind, subject, now - window});
    return stmt.step() ? stmt.columnInt(0) : -1;
}

// What the table will sum once the open transaction commits and what is held is written: its
// own, the counts held and those due.
int64_t committedSum(backend::Database& db, const std::string& kind, const std::string& subject, double window,
                     double now) {
    // A forgetting among the dues: the table's rows are deleted already, what came before goes.
    std::deque<std::pair<double, int64_t>> kept;
    db.windowTotals()->appendDues(kind, subject, now - window, kept);
    int64_t sum = tableSum(db, kind, subject, window, now);
    for (const auto& [at, amount] : kept) sum += amount;
    return sum;
}

TEST_F(WindowCountsTest, TotalsFollowTheTableThroughEveryWriteAndRollback) {
    WindowCounts counts(*db);
    std::mt19937 random(72);
    const std::vector<std::string> subjects{"a", "b", "c"};
    double now = 1000;
    for (int step = 0; step < 2000; ++step) {
        const auto& subject = subjects[random() % subjects.size()];
        const int64_t amount = 1 + int64_t(random() % 5);
        const int how = int(random() % 10);
        // Mostly forward by a few seconds, now and then back (a clock set again).
        now += how == 0 ? -30 : double(random() % 7);
        if (how == 1 || how == 2) {
            // Counted in a transaction, or a savepoint of one, that is rolled back.
            backend::Transaction outer(*db);
            if (how == 1) {
                backend::Transaction inner(*db);
                counts.admit({{"k", subject, 40, amount}}, 60, now, refusal());
                ASSERT_EQ(counts.total("k", subject, 60, now), committedSum(*db, "k", subject, 60, now));
            } else {
                counts.admit({{"k", subject, 40, amount}}, 60, now, refusal());
            }
            ASSERT_EQ(counts.total("k", subject, 60, now), committedSum(*db, "k", subject, 60, now));
        } else if (how == 5) {
            // Counted in a transaction that commits, with a savepoint rolled back inside it.
            backend::Transaction outer(*db);
            counts.admit({{"k", subject, 40, amount}}, 60, now, refusal());
            {
                backend::Transaction inner(*db);
                ASSERT_FALSE(counts.add({{"k", subject, 40, amount}}, 60, now));
            }
            ASSERT_EQ(counts.total("k", subject, 60, now), committedSum(*db, "k", subject, 60, now));
            ASSERT_FALSE(outer.commit());
        } else if (how == 6) {
            // Forgotten inside a savepoint, between counts, in a transaction that commits; the
            // savepoint kept or rolled back.
            backend::Transaction outer(*db);
            counts.admit({{"k", subject, 40, amount}}, 60, now, refusal());
            {
                backend::Transaction inner(*db);
                ASSERT_FALSE(counts.forget("k", subject));
                counts.admit({{"k", subject, 40, amount + 1}}, 60, now, refusal());
                ASSERT_EQ(counts.total("k", subject, 60, now), committedSum(*db, "k", subject, 60, now));
                if (random() % 2) {
                    ASSERT_FALSE(inner.commit());
                }
            }
            ASSERT_EQ(counts.total("k", subject, 60, now), committedSum(*db, "k", subject, 60, now));
            ASSERT_FALSE(outer.commit());
        } else if (how == 3) {
            // A subject's counts let go at once (a right password after wrong ones).
            ASSERT_FALSE(counts.forget("k", subject));
        } else if (how == 4) {
            // Counted after the fact, never refused.
            ASSERT_FALSE(counts.add({{"k", subject, 40, amount}}, 60, now));
        } else {
            counts.admit({{"k", subject, 40, amount}}, 60, now, refusal());
        }
        // Now and then what is held is written, and the table alone must hold the totals.
        const bool written = random() % 8 == 0;
        if (written) {
            ASSERT_FALSE(db->writeHeldCounts());
        }
        for (const auto& each : subjects)
            ASSERT_EQ(counts.total("k", each, 60, now),
                      written ? tableSum(*db, "k", each, 60, now) : committedSum(*db, "k", each, 60, now))
                << "step " << step << ", subject " << each << " at " << now;
    }
}

TEST_F(WindowCountsTest, EachSubjectIsWrittenASecondOnOneRowForThatSecond) {
    const std::string path = env.root() + "/group.sqlite";
    const auto caps = [](const std::string& account) {
        return std::vector<WindowCounts::Cap>{{"chat.messages", account, 6}, {"chat.address", "10.0.0.1", 100}};
    };
    {
        auto [writer, error] = backend::Database::open(path);
        ASSERT_FALSE(error);
        db = std::move(writer);
        WindowCounts counts(*db);
        ASSERT_FALSE(counts.createSchema());
        {
            backend::Transaction group(*db);
            for (int i = 0; i < 8; ++i) {
                backend::Transaction write(*db);
                const auto refused = counts.admit(caps(i % 2 ? "odd" : "even"), 3600, 100 + i * 0.001, refusal());
                ASSERT_FALSE(refused) << i;
                if (i == 7) break;  // its savepoint is rolled back, and its counts with it
                ASSERT_FALSE(write.commit());
            }
            EXPECT_EQ(rows(), 0) << "nothing is written before the commit";
            EXPECT_EQ(counts.total("chat.address", "10.0.0.1", 3600, 101), 7);
            EXPECT_EQ(counts.total("chat.messages", "odd", 3600, 101), 3);
            ASSERT_FALSE(group.commit());
        }
        {
            // A whole transaction rolled back takes its dues with it.
            backend::Transaction lost(*db);
            ASSERT_FALSE(counts.admit(caps("odd"), 3600, 100.5, refusal()));
        }
        // Later groups within the second are held with the first one.
        for (const double at : {100.5, 100.9}) {
            backend::Transaction group(*db);
            ASSERT_FALSE(counts.admit(caps("odd"), 3600, at, refusal()));
            ASSERT_FALSE(group.commit());
            EXPECT_EQ(rows(), 0) << "held within the second, at " << at;
        }
        EXPECT_EQ(counts.total("chat.messages", "odd", 3600, 101), 5);
        {
            // A second after a subject's first held count, a commit writes what it holds; what
            // this one counts is held anew.
            backend::Transaction group(*db);
            ASSERT_FALSE(counts.admit(caps("even"), 3600, 101, refusal()));
            ASSERT_FALSE(group.commit());
        }
        EXPECT_EQ(rows(), 2) << "the subjects held since 100, not the one held since 100.001";
        EXPECT_EQ(tableSum(*db, "chat.messages", "even", 3600, 102), 4);
        EXPECT_EQ(tableSum(*db, "chat.address", "10.0.0.1", 3600, 102), 9);
        {
            backend::Transaction group(*db);
            ASSERT_FALSE(counts.admit(caps("odd"), 3600, 101.25, refusal()));
            ASSERT_FALSE(group.commit());
        }
        EXPECT_EQ(rows(), 3) << "one row per kind and subject";
        EXPECT_EQ(tableSum(*db, "chat.messages", "odd", 3600, 102), 5);
        EXPECT_EQ(counts.total("chat.messages", "odd", 3600, 102), 6);
        db.reset();  // what is still held is written as the connection closes
    }
    // After a restart the bound still holds; the counts end with the last of them.
    auto [writer, error] = backend::Database::open(path);
    ASSERT_FALSE(error);
    db = std::move(writer);
    WindowCounts counts(*db);
    ASSERT_FALSE(counts.createSchema());
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(tableSum(*db, "chat.address", "10.0.0.1", 3600, 102), 11);
    EXPECT_TRUE(counts.admit(caps("odd"), 3600, 200, refusal())) << "six within the hour";
    EXPECT_FALSE(counts.admit(caps("even"), 3600, 200, refusal()));
    EXPECT_EQ(counts.total("chat.messages", "even", 3600, 101 + 3600), 1);
    EXPECT_EQ(counts.total("chat.messages", "odd", 3600, 101.25 + 3600), 0);
}

TEST_F(WindowCountsTest, HeldSubjectsPastTheirBoundAreWrittenOldestFirst) {
    WindowCounts counts(*db);
    const size_t most = backend::WindowTotals::kMostHeld;
    {
        backend::Transaction group(*db);
        for (size_t i = 0; i < most + 10; ++i)
            ASSERT_FALSE(counts.admit({{"k", "s" + std::to_string(i), 5}}, 60, 100, refusal()));
        ASSERT_FALSE(group.commit());
    }
    EXPECT_EQ(rows(), 0);
    {
        // Within the second, the next commit writes only what is held past the bound.
        backend::Transaction group(*db);
        ASSERT_FALSE(counts.admit({{"k", "late", 5}}, 60, 100.5, refusal()));
        ASSERT_FALSE(group.commit());
    }
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(tableSum(*db, "k", "s0", 60, 101), 1) << "the oldest go first";
    EXPECT_EQ(tableSum(*db, "k", "s10", 60, 101), 0);
    EXPECT_EQ(counts.total("k", "s10", 60, 101), 1);
}

TEST_F(WindowCountsTest, AForgettingTakenBackWithItsSavepointForgetsNothing) {
    WindowCounts counts(*db);
    const auto count = [&](int64_t amount) { return counts.admit({{"k", "a", 100, amount}}, 60, 1000, refusal()); };
    {
        backend::Transaction outer(*db);
        ASSERT_FALSE(count(3));
        {
            backend::Transaction inner(*db);
            ASSERT_FALSE(counts.forget("k", "a"));
            ASSERT_FALSE(count(5));
            EXPECT_EQ(counts.total("k", "a", 60, 1000), 5);
        }
        EXPECT_EQ(counts.total("k", "a", 60, 1000), 3) << "the savepoint took back the forgetting and the count after it";
        ASSERT_FALSE(outer.commit());
    }
    EXPECT_EQ(committedSum(*db, "k", "a", 60, 1000), 3);
    {
        // Kept, a forgetting leaves only what was counted after it.
        backend::Transaction outer(*db);
        ASSERT_FALSE(count(2));
        {
            backend::Transaction inner(*db);
            ASSERT_FALSE(counts.forget("k", "a"));
            ASSERT_FALSE(count(7));
            ASSERT_FALSE(inner.commit());
        }
        ASSERT_FALSE(outer.commit());
    }
    EXPECT_EQ(committedSum(*db, "k", "a", 60, 1000), 7);
    EXPECT_EQ(counts.total("k", "a", 60, 1000), 7);
    ASSERT_FALSE(db->writeHeldCounts());
    EXPECT_EQ(tableSum(*db, "k", "a", 60, 1000), 7);
    {
        // Forgotten outside a transaction, what is held goes as well.
        backend::Transaction outer(*db);
        ASSERT_FALSE(count(4));
        ASSERT_FALSE(outer.commit());
    }
    ASSERT_FALSE(counts.forget("k", "a"));
    ASSERT_FALSE(db->writeHeldCounts());
    EXPECT_EQ(tableSum(*db, "k", "a", 60, 1000), 0);
    EXPECT_EQ(counts.total("k", "a", 60, 1000), 0);
}

TEST_F(WindowCountsTest, ARestartAndAReaderCountWhatTheWriterCounted) {
    const std::string path = env.root() + "/counts.sqlite";
    const WindowCounts::Cap cap{"chat.messages", "me", 3};
    {
        auto [writer, error] = backend::Database::open(path);
        ASSERT_FALSE(error);
        WindowCounts counts(*writer);
        ASSERT_FALSE(counts.createSchema());
        for (int i = 0; i < 2; ++i) ASSERT_FALSE(counts.admit({cap}, 3600, 100 + i, refusal()));
        auto [reader, readerError] = backend::Database::openReader(path);
        ASSERT_FALSE(readerError);
        ASSERT_EQ(WindowCounts(*reader).total("chat.messages", "me", 3600, 200), 2);
        ASSERT_FALSE(counts.admit({cap}, 3600, 150, refusal()));
        EXPECT_EQ(WindowCounts(*reader).total("chat.messages", "me", 3600, 200), 3) << "the reader kept an old sum";
    }
    auto [writer, error] = backend::Database::open(path);
    ASSERT_FALSE(error);
    WindowCounts counts(*writer);
    ASSERT_FALSE(counts.createSchema());
    EXPECT_TRUE(counts.admit({cap}, 3600, 200, refusal())) << "the restart forgot the counts";
    EXPECT_FALSE(counts.admit({cap}, 3600, 100 + 3600, refusal())) << "the first count has left the window";
}

TEST_F(WindowCountsTest, TheWritersTotalsStayBoundedAndAreReadBack) {
    WindowCounts counts(*db);
    auto* totals = db->windowTotals();
    const size_t most = backend::WindowTotals::kMostEntries;
    // Asked once each, ever new subjects with nothing counted keep nothing in memory.
    for (size_t i = 0; i < 1000; ++i) EXPECT_EQ(counts.total("k", "new" + std::to_string(i), 60, 100), 0);
    EXPECT_EQ(totals->entries(), 0u);
    // Counted and asked again, past the bound: the least recently asked go, and their totals
    // are read back from the table when they are asked again.
    for (size_t i = 0; i < most + 500; ++i) {
        const std::string subject = "s" + std::to_string(i);
        ASSERT_FALSE(counts.admit({{"k", subject, 5}}, 60, 100, refusal()));
        ASSERT_FALSE(counts.admit({{"k", subject, 5}}, 60, 100, refusal()));
        ASSERT_LE(totals->entries(), most);
    }
    EXPECT_EQ(totals->entries(), most);
    for (const size_t i : {size_t(0), size_t(499), most + 499}) EXPECT_EQ(counts.total("k", "s" + std::to_string(i), 60, 100), 2) << i;
    EXPECT_EQ(totals->entries(), most);
}

TEST_F(WindowCountsTest, HeldCountsOfAgeByTheClockAreWrittenWithoutACommit) {
    const std::string path = env.root() + "/held.sqlite";
    auto [writer, error] = backend::Database::open(path);
    ASSERT_FALSE(error);
    db = std::move(writer);
    WindowCounts counts(*db);
    ASSERT_FALSE(counts.createSchema());
    std::atomic<double> clock{100};
    backend::WriterMutex lock;
    {
        std::lock_guard write(lock);
        db->windowTotals()->setClock([&clock] { return clock.load(); });
    }
    backend::HeldCountsWriter timer(*db, lock);
    const auto rowsNow = [&] {
        std::lock_guard write(lock);
        return rows();
    };
    {
        std::lock_guard write(lock);
        backend::Transaction group(*db);
        ASSERT_FALSE(counts.admit({{"chat.messages", "me", 30}}, 60, 100, refusal()));
        ASSERT_FALSE(group.commit());
        EXPECT_EQ(rows(), 0) << "held within its second";
        // Within the second by the clock, nothing is of age, whatever else is asked.
        clock = 100.5;
        ASSERT_FALSE(db->writeHeldCounts(false));
        EXPECT_EQ(rows(), 0);
    }
    // A second on by the clock, with no ask or commit since, the timer writes it.
    clock = 101.2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rowsNow() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard write(lock);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(tableSum(*db, "chat.messages", "me", 60, 102), 1);
}

}  // namespace
