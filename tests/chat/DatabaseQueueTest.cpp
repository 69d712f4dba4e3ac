/*
 * Opens a SQLite file through a queue and checks what callers may rely on when all their work goes
 * through inDatabase blocks. One test lets several threads insert at once, others bind and read
 * values by name and by position, and the last nests one block in another. Each test starts from
 * the table made in the fixture's setup. The blocks fill variables captured by reference, which
 * the tests read as soon as inDatabase returns, so the call has to finish its block before
 * returning.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/Paths.h"
#include "platform/sqlite/Database.h"
#include "platform/sqlite/DatabaseQueue.h"
#include "tests/support/TestEnvironment.h"

namespace {

class DatabaseQueueTest : public testenv::Test {
protected:
    void SetUp() override {
        queue = sqlite::DatabaseQueue::databaseQueueWithPath(fnd::paths::join(fnd::paths::library(), "q.db"));
        ASSERT_TRUE(queue);
        // The CREATE has no IF NOT EXISTS, so setup fails if the file already holds a table t from
        // an earlier test.
        queue->inDatabase([](sqlite::Database& db) {
            ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY, k TEXT UNIQUE, v BLOB)"));
        });
    }
    int64_t count() {
        // Stays 0 when the query gives no row, so a failed count can't pass for the 800 or 2 the
        // tests expect.
        int64_t n = 0;
        queue->inDatabase([&](sqlite::Database& db) {
            auto rs = db.executeQuery("SELECT COUNT(*) FROM t");
            if (rs.next()) n = rs.longLongIntForColumnIndex(0);
        });
        return n;
    }
    std::shared_ptr<sqlite::DatabaseQueue> queue;
};

TEST_F(DatabaseQueueTest, CallersOnManyThreadsAreSerialised) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // still run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                queue->inDatabase([&](sqlite::Database& db) {
                    // Insert and read back its row id in one block: nobody comes between.
                    std::string key = std::to_string(t) + "-" + std::to_string(i);
                    ASSERT_TRUE(db.executeUpdateWith("INSERT INTO t (k) VALUES (?)", key));
                    auto rs = db.executeQueryWith("SELECT id FROM t WHERE k=?", key);
                    ASSERT_TRUE(rs.next());
                    EXPECT_EQ(rs.longLongIntForColumn("id"), db.lastInsertRowId());
                });
            }
        });
    }
    for (auto& th : threads) th.join();
    // Four threads with 200 distinct keys each, "0-0" to "3-199", give 800 rows; a lost insert
    // would show here.
    EXPECT_EQ(count(), 800);
}

TEST_F(DatabaseQueueTest, ValuesColumnsAndFailures) {
    queue->inDatabase([](sqlite::Database& db) {
        EXPECT_TRUE(db.executeUpdateWith("INSERT INTO t (k, v) VALUES (?, ?)", "a", fnd::Data{0, 1, 2}));
        // The quote and the SQL after it are bound as a value, so they must come back as plain
        // text below. The empty blob must likewise read back as empty data, not null.
        EXPECT_TRUE(db.executeUpdateWith("INSERT INTO t (k, v) VALUES (?, ?)", "b'; DROP TABLE t; --", fnd::Data{}));
        EXPECT_FALSE(db.executeUpdateWith("INSERT INTO t (k) VALUES (?)", "a"));  // unique
        // One placeholder but two values: the update must be refused, leaving no row "x".
        EXPECT_FALSE(db.executeUpdateWith("INSERT INTO t (k) VALUES (?)", "x", "too many"));
        EXPECT_FALSE(db.executeUpdate("NOT SQL"));
        auto bad = db.executeQuery("SELECT * FROM missing");
        EXPECT_FALSE(bad.next());

        auto rs = db.executeQuery("SELECT * FROM t ORDER BY id");
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.objectForColumnName("V"), fnd::Value(fnd::Data{0, 1, 2}));  // names ignore case
        EXPECT_EQ(rs.stringForColumn("k"), "a");
        EXPECT_TRUE(rs.objectForColumnName("nothing").isNull());
        // The same statement again while this cursor is open.
        auto inner = db.executeQuery("SELECT * FROM t ORDER BY id");
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.stringForColumn("k"), "a");
        // Closing the inner cursor must not reset the outer one, whose next step still has to
        // reach the second row.
        inner.close();
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.stringForColumn("k"), "b'; DROP TABLE t; --");
        EXPECT_EQ(rs.objectForColumnName("v"), fnd::Value(fnd::Data{}));
        EXPECT_FALSE(rs.next());
    });
    // Only the first two inserts count; the duplicate key and the surplus value added nothing.
    EXPECT_EQ(count(), 2);
}

// Columns by position: a blob is seen in place, anything else (NULL, text, no such column, no
// row) reads empty rather than as someone else's bytes.
TEST_F(DatabaseQueueTest, ColumnsByPosition) {
    queue->inDatabase([](sqlite::Database& db) {
        EXPECT_TRUE(db.executeUpdateWith("INSERT INTO t (k, v) VALUES (?, ?)", "a", fnd::Data{7, 0, 9}));
        EXPECT_TRUE(db.executeUpdateWith("INSERT INTO t (k) VALUES (?)", "null"));
        EXPECT_TRUE(db.executeUpdate("INSERT INTO t (k, v) VALUES ('text', 'not bytes')"));
        auto rs = db.executeQuery("SELECT k, v FROM t ORDER BY id");
        EXPECT_EQ(rs.columnIndexForName("v"), -1);  // no row yet
        EXPECT_TRUE(rs.dataViewForColumnIndex(1).empty());
        ASSERT_TRUE(rs.next());
        int v = rs.columnIndexForName("V");
        ASSERT_EQ(v, 1);
        EXPECT_EQ(rs.columnIndexForName("missing"), -1);
        auto bytes = rs.dataViewForColumnIndex(v);
        // Copied while the cursor is still on this row, as SQLite may release a column's bytes at
        // the next step.
        EXPECT_EQ(fnd::Data(bytes.begin(), bytes.end()), (fnd::Data{7, 0, 9}));
        EXPECT_EQ(rs.stringForColumnIndex(0), "a");
        // The valid positions are 0 and 1, so -1 and 2 lie just outside either end.
        for (int outside : {-1, 2, 1000}) {
            EXPECT_TRUE(rs.dataViewForColumnIndex(outside).empty()) << outside;
            EXPECT_EQ(rs.stringForColumnIndex(outside), "") << outside;
        }
        ASSERT_TRUE(rs.next());
        EXPECT_TRUE(rs.dataViewForColumnIndex(v).empty());
        ASSERT_TRUE(rs.next());
        EXPECT_TRUE(rs.dataViewForColumnIndex(v).empty());
        EXPECT_FALSE(rs.next());
        // The position is still 1, but past the last row there is nothing to view.
        EXPECT_TRUE(rs.dataViewForColumnIndex(v).empty());
    });
}

TEST_F(DatabaseQueueTest, NestedBlocksRunAtOnce) {
    bool inner = false;
    // The inner block uses the same queue from within the outer one; if it waited for its turn,
    // the two would block each other forever.
    queue->inDatabase([&](sqlite::Database&) { queue->inDatabase([&](sqlite::Database&) { inner = true; }); });
    EXPECT_TRUE(inner);
    // SQLite creates a missing file but not missing directories, so opening fails and the queue
    // comes back null.
    EXPECT_FALSE(sqlite::DatabaseQueue::databaseQueueWithPath(fnd::paths::join(fnd::paths::library(), "no/such/dir/x.db")));
}

}  // namespace
