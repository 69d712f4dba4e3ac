// Counts over a sliding window: what a subject did within the window, exactly, however many
// events it took (each keeps the running sum of its subject), others' events apart; a refused
// admission counts nothing; expired events leave as new ones come; a clock set back never
// lowers a count; and a store counted before the running sums keeps its counts.
#include <vector>

#include "platform/backend/service/WindowCounts.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Database;
using backend::WindowCounts;

constexpr double kWindow = 60;

class WindowCountsTest : public testenv::Test {
protected:
    void SetUp() override { fresh(); }
    // A new database of its own.
    void fresh() {
        auto [opened, error] = Database::open(fnd::paths::join(env.root(), "counts" + std::to_string(++made) + ".sqlite"));
        ASSERT_FALSE(error);
        db = std::move(opened);
    }
    int64_t rows() {
        auto stmt = db->prepare("SELECT count(*) FROM window_counts");
        return stmt.step() ? stmt.columnInt(0) : -1;
    }
    fnd::MaybeError admit(const std::string& subject, double at, int64_t amount, int64_t most = 1'000'000) {
        return WindowCounts(*db).admit({{"kind", subject, most, amount}}, kWindow, at, refusal);
    }

    const fnd::Error refusal{1, "test", "refused"};
    std::unique_ptr<Database> db;
    int made = 0;
};

struct Event {
    const char* subject;
    double at;
    int64_t amount;
};

TEST_F(WindowCountsTest, AWindowHoldsExactlyWhatItsSubjectDidInIt) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        double now;
        int64_t total;  // of "a"
    };
    const std::vector<Event> three{{"a", 0, 1}, {"b", 5, 100}, {"a", 10, 2}, {"a", 20, 3}};
    const Case cases[] = {
        {"nothing yet", {}, 10, 0},
        {"all in the window", three, 30, 6},
        {"the oldest one out", three, 60, 5},
        {"an event on the edge is out", three, 70, 3},
        {"all out", three, 200, 0},
        {"only the other subject", {{"b", 0, 7}}, 10, 0},
        {"a clock set back counts the event as late as the newest", {{"a", 100, 1}, {"a", 50, 2}}, 155, 3},
        {"one event at a time", {{"a", 1, 4}}, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_FALSE(WindowCounts(*db).createSchema());
        for (const auto& e : c.events) ASSERT_FALSE(admit(e.subject, e.at, e.amount));
        EXPECT_EQ(WindowCounts(*db).total("kind", "a", kWindow, c.now), c.total);
        // What the window holds decides the next admission: exactly the room left fits.
        const int64_t room = 10 - c.total;
        EXPECT_TRUE(admit("a", c.now, room + 1, 10)) << "one more than the room left";
        EXPECT_FALSE(admit("a", c.now, room, 10)) << "exactly the room left";
        EXPECT_EQ(WindowCounts(*db).total("kind", "a", kWindow, c.now), 10);
    }
}

TEST_F(WindowCountsTest, ARefusalCountsNothingOfAnyCap) {
    ASSERT_FALSE(WindowCounts(*db).createSchema());
    ASSERT_FALSE(admit("full", 0, 5, 5));
    const auto before = rows();
    auto refused = WindowCounts(*db).admit({{"kind", "other", 10, 1}, {"kind", "full", 5, 1}, {"kind", "", 1, 100}}, kWindow,
                                           1, refusal);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, "refused");
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(WindowCounts(*db).total("kind", "other", kWindow, 1), 0);
    // A cap with no subject is passed over; one asking more than it allows is refused at once.
    EXPECT_FALSE(WindowCounts(*db).admit({{"kind", "", 1, 100}}, kWindow, 1, refusal));
    EXPECT_TRUE(WindowCounts(*db).admit({{"kind", "new", 3, 4}}, kWindow, 1, refusal));
}

TEST_F(WindowCountsTest, ExpiredEventsLeaveAsNewOnesCome) {
    ASSERT_FALSE(WindowCounts(*db).createSchema());
    // A busy subject for ten windows, and one that stopped long ago.
    ASSERT_FALSE(admit("gone", 0, 1));
    for (int i = 0; i < 600; ++i) ASSERT_FALSE(admit("busy", 1 + i, 1));
    EXPECT_EQ(WindowCounts(*db).total("kind", "busy", kWindow, 600), 60);
    EXPECT_LE(rows(), 2 * int64_t(kWindow)) << "the table shrinks back to the window's traffic";
    EXPECT_EQ(WindowCounts(*db).total("kind", "gone", kWindow, 600), 0);
}

TEST_F(WindowCountsTest, AStoreCountedBeforeRunningSumsKeepsItsCounts) {
    ASSERT_FALSE(db->exec(
        "CREATE TABLE window_counts (kind TEXT NOT NULL, subject TEXT NOT NULL, at REAL NOT NULL, amount INTEGER NOT NULL);"
        "CREATE INDEX window_counts_subject ON window_counts (kind, subject, at);"));
    for (const auto& e : std::vector<Event>{{"a", 10, 1}, {"b", 11, 50}, {"a", 20, 2}, {"a", 20, 3}, {"a", 30, 4}})
        ASSERT_FALSE(db->exec("INSERT INTO window_counts (kind, subject, at, amount) VALUES ('kind', ?, ?, ?)",
                              {std::string(e.subject), e.at, e.amount}));
    ASSERT_FALSE(WindowCounts(*db).createSchema());
    ASSERT_FALSE(WindowCounts(*db).createSchema()) << "once is enough; twice changes nothing";
    EXPECT_EQ(WindowCounts(*db).total("kind", "a", kWindow, 40), 10);
    EXPECT_EQ(WindowCounts(*db).total("kind", "a", kWindow, 75), 9);
    EXPECT_EQ(WindowCounts(*db).total("kind", "b", kWindow, 40), 50);
    ASSERT_FALSE(admit("a", 41, 5));
    EXPECT_EQ(WindowCounts(*db).total("kind", "a", kWindow, 41), 15);
    EXPECT_EQ(WindowCounts(*db).total("kind", "a", kWindow, 85), 9);
}

}  // namespace
}  // namespace backendtest
