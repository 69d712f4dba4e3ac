// The writer's file layer joins each WAL frame's header and page into one write. What must hold:
// the moment a commit returns, the files alone (as a process killed right then leaves them) hold
// it, and a reader beside the writer sees it; whatever shape the commit has.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/backend/service/Database.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Database;

class WalFrameVfsTest : public testenv::Test {
protected:
    // The database and its WAL copied as they are now (no shared index: the copy recovers from
    // the WAL alone), opened with SQLite's default layer; its rows' count and sum of sizes.
    std::pair<int64_t, int64_t> copiedFigures(const std::string& path, int n) {
        const std::string copy = fnd::paths::join(env.root(), "copy" + std::to_string(n) + ".sqlite");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        if (std::filesystem::exists(path + "-wal"))
            std::filesystem::copy_file(path + "-wal", copy + "-wal", std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        std::pair<int64_t, int64_t> out{-1, -1};
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*), total(length(body)) FROM t", -1, &stmt, nullptr);
            if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
                out = {sqlite3_column_int64(stmt, 0), int64_t(sqlite3_column_double(stmt, 1))};
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return out;
    }
};

struct Commit {
    const char* name;
    const char* sql;  // run inside one transaction
    int64_t rows;     // the table's rows after it
    int64_t bytes;    // their bodies' length after it
};

TEST_F(WalFrameVfsTest, EachCommitIsInTheFilesAndSeenTheMomentItReturns) {
    const std::string path = fnd::paths::join(env.root(), "frames.sqlite");
    auto [writer, error] = Database::open(path);
    ASSERT_FALSE(error);
    {
        sqlite3_vfs* vfs = nullptr;
        ASSERT_EQ(sqlite3_file_control(writer->handle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs), SQLITE_OK);
        ASSERT_NE(vfs, nullptr);
        EXPECT_STREQ(vfs->zName, "wal-frame");
    }
    // The checkpointer stays out of it: every commit here is read back from the WAL.
    writer->exec("PRAGMA wal_autocheckpoint=0");
    ASSERT_FALSE(writer->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)"));
    auto [reader, readerError] = Database::openReader(path);
    ASSERT_FALSE(readerError);

    const Commit commits[] = {
        {"one_row", "INSERT INTO t (body) VALUES ('a')", 1, 1},
        {"many_pages", "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 200) "
                       "INSERT INTO t (body) SELECT hex(zeroblob(1500)) FROM s", 201, 600001},
        {"same_pages_again", "UPDATE t SET body = body || 'y'", 201, 600202},
        {"nothing_changed", "UPDATE t SET body = body WHERE id < 0", 201, 600202},
        {"rows_gone", "DELETE FROM t WHERE id > 101", 101, 300102},
        // A cache of ten pages spills to the WAL mid-transaction, and the spilled pages change
        // again: SQLite rewrites those frames' checksums (headers alone) at the commit.
        {"spilled_and_rewritten",
         "PRAGMA cache_size=10; UPDATE t SET body = body || 'z'; UPDATE t SET body = body || 'w'; "
         "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 50) "
         "INSERT INTO t (body) SELECT hex(zeroblob(1000)) FROM s",
         151, 300102 + 101 * 2 + 50 * 2000},
    };
    int n = 0;
    for (const auto& c : commits) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(writer->exec("BEGIN IMMEDIATE"));
        ASSERT_FALSE(writer->exec(c.sql)) << writer->lastError();
        ASSERT_FALSE(writer->exec("COMMIT"));
        EXPECT_EQ(copiedFigures(path, n++), std::make_pair(c.rows, c.bytes));
        auto seen = reader->prepare("SELECT count(*), total(length(body)) FROM t");
        ASSERT_TRUE(seen.step());
        EXPECT_EQ(seen.columnInt(0), c.rows);
        EXPECT_EQ(int64_t(seen.columnDouble(1)), c.bytes);
    }
}

}  // namespace
}  // namespace backendtest
