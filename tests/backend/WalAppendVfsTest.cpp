// The writer's appends to its log go out in one write per commit: another connection (a reader,
// a checkpoint) sees each commit whole and nothing of one under way, a transaction larger than
// what is held goes out in parts and still commits whole, a process that dies midway leaves the
// store at its last commit, and a write the system refuses fails the commit and leaves the
// store as it was, the log still usable. Making the writer's VFS does not start SQLite before
// its allocation counts (a process-wide lock on every allocation) are turned off.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/backend/service/Database.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Database;
using backend::Transaction;

constexpr int kPageBytes = 4096;

// Row `n`'s bytes: a page of its own, different from every other row's.
std::string rowBytes(int n) {
    std::string bytes(kPageBytes, char('a' + n % 26));
    bytes.replace(0, std::to_string(n).size(), std::to_string(n));
    return bytes;
}

class WalAppendVfsTest : public testenv::Test {
protected:
    void SetUp() override { path = fnd::paths::join(env.root(), "log.sqlite"); }

    std::unique_ptr<Database> openWriter() {
        auto [db, error] = Database::open(path);
        if (error || db->exec("CREATE TABLE IF NOT EXISTS t (n INTEGER PRIMARY KEY, bytes BLOB NOT NULL)")) return nullptr;
        return std::move(db);
    }
    static bool insertRows(Database& db, int from, int count) {
        for (int n = from; n < from + count; ++n) {
            const auto bytes = rowBytes(n);
            if (db.exec("INSERT INTO t (n, bytes) VALUES (?, ?)", {int64_t(n), std::vector<uint8_t>(bytes.begin(), bytes.end())}))
                return false;
        }
        return true;
    }
    // The rows another connection reads now, each checked byte for byte: their count, or -1
    // when one is not what was written.
    int rowsSeen() {
        auto [reader, error] = Database::openReader(path);
        if (error) return -1;
        auto stmt = reader->prepare("SELECT n, bytes FROM t ORDER BY n");
        int rows = 0;
        while (stmt.step()) {
            const auto bytes = stmt.columnBlob(1);
            if (stmt.columnInt(0) != rows || std::string(bytes.begin(), bytes.end()) != rowBytes(rows)) return -1;
            ++rows;
        }
        return stmt.failed() ? -1 : rows;
    }
    std::string integrity() {
        auto [db, error] = Database::open(path);
        if (error) return error->description;
        auto stmt = db->prepare("PRAGMA integrity_check");
        return stmt.step() ? stmt.columnText(0) : db->lastError();
    }
    // Runs `child` in a child process and answers its exit status (-1 when it did not exit).
    static int inChild(const std::function<int()>& child) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(child());
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

    std::string path;
};

// Transactions of one page, of a group's size, and of more than is held at once (12 MB).
class WalAppendSizesTest : public WalAppendVfsTest, public ::testing::WithParamInterface<int> {};

TEST_P(WalAppendSizesTest, ReadersSeeWholeCommitsOnly) {
    auto writer = openWriter();
    ASSERT_TRUE(writer);
    int committed = 0;
    for (int round = 0; round < 3; ++round) {
        Transaction tx(*writer);
        ASSERT_TRUE(insertRows(*writer, committed, GetParam()));
        EXPECT_EQ(rowsSeen(), committed) << "round " << round << ": a transaction under way shows";
        ASSERT_FALSE(tx.commit());
        committed += GetParam();
        EXPECT_EQ(rowsSeen(), committed) << "round " << round;
    }
    // A checkpoint copies what the log holds into the file; the store reads the same after it.
    {
        auto [other, error] = Database::open(path);
        ASSERT_FALSE(error);
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(other->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_EQ(rowsSeen(), committed);
    writer.reset();
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(rowsSeen(), committed);
}

INSTANTIATE_TEST_SUITE_P(Rows, WalAppendSizesTest, ::testing::Values(1, 64, 3000),
                         [](const auto& info) { return std::to_string(info.param) + "_rows"; });

struct Death {
    const char* name;
    bool commitsTheLast;  // the last transaction is committed before the process dies
    int rowsLeft;
};

class WalAppendDeathTest : public WalAppendVfsTest, public ::testing::WithParamInterface<Death> {};

TEST_P(WalAppendDeathTest, ADeathLeavesTheLastCommit) {
    const Death death = GetParam();
    const int status = inChild([&] {
        auto writer = openWriter();
        if (!writer) return 1;
        {
            Transaction tx(*writer);
            if (!insertRows(*writer, 0, 10) || tx.commit()) return 2;
        }
        // More than is held at once: part of it is in the log's file when the process dies.
        Transaction tx(*writer);
        if (!insertRows(*writer, 10, 3000)) return 3;
        if (death.commitsTheLast && tx.commit()) return 4;
        ::kill(::getpid(), SIGKILL);
        return 5;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(rowsSeen(), death.rowsLeft);
}

INSTANTIATE_TEST_SUITE_P(Deaths, WalAppendDeathTest,
                         ::testing::Values(Death{"mid_transaction", false, 10},
                                           Death{"after_a_commit", true, 3010}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalAppendVfsTest, OpeningTheWriterFirstLeavesAllocationsUncounted) {
    // SQLite started by someone else, counting, before this test: nothing to see here.
    if (sqlite3_memory_used() > 0) GTEST_SKIP() << "SQLite was started before, with its allocation counts on";
    auto writer = openWriter();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(insertRows(*writer, 0, 10));
    EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST_F(WalAppendVfsTest, AWriteTheSystemRefusesFailsTheCommitAndTheLogGoesOn) {
    const int status = inChild([&] {
        auto writer = openWriter();
        if (!writer) return 1;
        {
            Transaction tx(*writer);
            if (!insertRows(*writer, 0, 10) || tx.commit()) return 2;
        }
        // No file of this process may grow past 2 MB now: the 4 MB commit cannot be written.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit most{2 << 20, 2 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &most) != 0) return 3;
        {
            Transaction tx(*writer);
            if (!insertRows(*writer, 10, 1000)) return 4;
            if (!tx.commit()) return 5;  // it must fail
        }
        // The log takes the next commit where the last one ended.
        Transaction tx(*writer);
        if (!insertRows(*writer, 10, 5) || tx.commit()) return 6;
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(rowsSeen(), 15);
}

}  // namespace
}  // namespace backendtest
