// The writer's appends to its log go out in one write per commit, as the VFS below sees them:
// another connection (a reader, a checkpoint, a reader on its own thread while commits go on)
// sees each commit whole and nothing of one under way, a transaction larger than what is gathered
// goes out in parts and still commits whole, a process that dies midway leaves the store at its
// last commit, and a write refused (by the system, or by the VFS below at any of the points a
// commit writes) fails that commit and leaves the store as it was, the next commit going through.
// Nothing is written inside the index's barrier. A statement or a blob still open when the
// store's connection goes keeps it usable, and it closes when they do. Making the writer's VFS does not start SQLite before its allocation counts
// (a process-wide lock on every allocation) are turned off.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/store/WalAppendVfs.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Database;
using backend::Transaction;

constexpr int kPageBytes = 4096;

// A VFS over the system's that counts the writes made to write-ahead logs, and fails those it is
// told to: what the writer's VFS hands on, seen from below. It is the default while it lives, so
// a writer opened meanwhile goes over it. The base's own file is used as it is, its methods
// copied with the write replaced; the probe is found after the file's bytes.
class LogWriteProbe {
public:
    LogWriteProbe() : base_(sqlite3_vfs_find(nullptr)) {
        vfs_ = *base_;
        vfs_.zName = "log-write-probe";
        vfs_.szOsFile = trailerOffset() + int(sizeof(LogWriteProbe*));
        vfs_.pAppData = this;
        vfs_.xOpen = open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~LogWriteProbe() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);  // the system's is the default again, whatever came after it
    }
    LogWriteProbe(const LogWriteProbe&) = delete;
    LogWriteProbe& operator=(const LogWriteProbe&) = delete;

    // The next `after` writes to a log go through, the `count` after them fail.
    void failLogWrites(int count, int after = 0) {
        passBeforeFailing_ = after;
        failing_ = count;
    }
    int writes() const { return writes_; }
    int64_t bytes() const { return bytes_; }
    int failed() const { return failed_; }
    void resetCounts() { writes_ = 0, bytes_ = 0, failed_ = 0; }

private:
    static int trailerOffset() {
        static const int offset = (sqlite3_vfs_find(nullptr)->szOsFile + 15) / 16 * 16;
        return offset;
    }
    static LogWriteProbe*& probeOf(sqlite3_file* file) {
        return *reinterpret_cast<LogWriteProbe**>(reinterpret_cast<char*>(file) + trailerOffset());
    }
    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<LogWriteProbe*>(vfs->pAppData);
        const int rc = self->base_->xOpen(self->base_, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods || !(flags & SQLITE_OPEN_WAL)) return rc;
        std::lock_guard lock(self->mutex_);
        if (!self->methods_) {
            self->methods_ = file->pMethods;
            self->patched_ = *file->pMethods;
            self->patched_.xWrite = write;
        }
        if (file->pMethods != self->methods_) return rc;  // a kind of file it did not patch
        probeOf(file) = self;
        file->pMethods = &self->patched_;
        return rc;
    }
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        LogWriteProbe* self = probeOf(file);
        if (self->failing_ > 0 && self->passBeforeFailing_-- <= 0) {
            --self->failing_;
            ++self->failed_;
            return SQLITE_IOERR_WRITE;
        }
        ++self->writes_;
        self->bytes_ += amount;
        return self->methods_->xWrite(file, data, amount, offset);
    }

    sqlite3_vfs* base_;
    sqlite3_vfs vfs_{};
    std::mutex mutex_;
    const sqlite3_io_methods* methods_ = nullptr;
    sqlite3_io_methods patched_{};
    std::atomic<int> passBeforeFailing_{0};
    std::atomic<int> failing_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> writes_{0};
    std::atomic<int64_t> bytes_{0};
};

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
    // Rows [from, from + count) in one transaction; its commit's error.
    static fnd::MaybeError commitRows(Database& db, int from, int count) {
        Transaction tx(db);
        if (!insertRows(db, from, count)) return fnd::Error(1, "test", "an insert failed");
        return tx.commit();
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

// What reaches the VFS below: a commit's frames (a header and a page each, two writes of
// SQLite's) in as few writes as it takes, whatever the commit's size.
TEST_F(WalAppendVfsTest, ACommitReachesTheBaseInFewLargeWrites) {
    LogWriteProbe probe;
    auto writer = openWriter();
    ASSERT_TRUE(writer);
    ASSERT_FALSE(commitRows(*writer, 0, 1));  // the log and its header are there
    int committed = 1;
    for (int rows : {1, 20, 300}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        probe.resetCounts();
        ASSERT_FALSE(commitRows(*writer, committed, rows));
        committed += rows;
        const int64_t frames = probe.bytes() / (kPageBytes + 24);
        EXPECT_EQ(probe.bytes() % (kPageBytes + 24), 0);
        EXPECT_GE(frames, rows);
        // Every write but the last carries at least 64 KiB; one by one, there would be two per frame.
        EXPECT_LE(probe.writes(), 1 + probe.bytes() / (64 << 10));
    }
    EXPECT_EQ(rowsSeen(), committed);
}

struct Refusal {
    const char* name;
    int rows;   // in the transaction whose write is refused
    int after;  // the log's writes that go through before the refused one
    bool afterARolledBackSpill;  // a transaction larger than the cache was rolled back before it
};

class WalRefusalTest : public WalAppendVfsTest, public ::testing::WithParamInterface<Refusal> {};

// A write refused wherever a commit writes fails that commit with an error; readers never see
// its rows, the next commit goes through, and the store is whole when opened again.
TEST_P(WalRefusalTest, FailsOnlyItsCommit) {
    const Refusal refusal = GetParam();
    LogWriteProbe probe;
    auto writer = openWriter();
    ASSERT_TRUE(writer);
    ASSERT_FALSE(commitRows(*writer, 0, 10));
    if (refusal.afterARolledBackSpill) {
        // Pages the cache cannot keep go to the log before the commit; then all of it is
        // taken back.
        ASSERT_FALSE(writer->exec("PRAGMA cache_size=8"));
        Transaction tx(*writer);
        ASSERT_TRUE(insertRows(*writer, 10, 200));
        EXPECT_EQ(rowsSeen(), 10);
    }
    probe.failLogWrites(1, refusal.after);
    EXPECT_TRUE(commitRows(*writer, 10, refusal.rows));
    EXPECT_EQ(probe.failed(), 1);
    EXPECT_EQ(rowsSeen(), 10);
    EXPECT_FALSE(commitRows(*writer, 10, 5));
    EXPECT_EQ(rowsSeen(), 15);
    EXPECT_FALSE(commitRows(*writer, 15, refusal.rows));
    EXPECT_EQ(rowsSeen(), 15 + refusal.rows);
    writer.reset();
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(rowsSeen(), 15 + refusal.rows);
}

INSTANTIATE_TEST_SUITE_P(Refused, WalRefusalTest,
                         ::testing::Values(Refusal{"its_one_write", 20, 0, false},
                                           Refusal{"a_later_write", 300, 2, false},
                                           Refusal{"after_a_rollback", 20, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader on its own thread, all along a run of commits (some refused), sees only whole
// committed states: every row of one generation, never a refused one, never going back.
TEST_F(WalAppendVfsTest, AReaderOnAnotherThreadSeesOnlyWholeCommits) {
    constexpr int kRows = 40;
    constexpr int kGenerations = 120;
    LogWriteProbe probe;
    auto writer = openWriter();
    ASSERT_TRUE(writer);
    {
        Transaction tx(*writer);
        ASSERT_FALSE(writer->exec("CREATE TABLE g (k INTEGER PRIMARY KEY, gen INTEGER NOT NULL, pad BLOB NOT NULL)"));
        for (int k = 0; k < kRows; ++k)
            ASSERT_FALSE(writer->exec("INSERT INTO g (k, gen, pad) VALUES (?, 0, zeroblob(3000))", {int64_t(k)}));
        ASSERT_FALSE(tx.commit());
    }
    std::atomic<bool> writing{true};
    std::atomic<bool> readerEnded{false};
    std::atomic<int> reads{0};
    std::vector<int64_t> seen;  // the reader's, read after it ends
    std::string broken;
    std::thread reader([&] {
        auto [db, error] = Database::openReader(path);
        if (error) broken = error->description;
        while (db && (writing || reads == 0)) {
            auto stmt = db->prepare("SELECT min(gen), max(gen), count(*) FROM g");
            if (!stmt.step()) {
                broken = db->lastError();
                break;
            }
            if (stmt.columnInt(0) != stmt.columnInt(1) || stmt.columnInt(2) != kRows) {
                broken = "generations " + std::to_string(stmt.columnInt(0)) + " to " + std::to_string(stmt.columnInt(1)) +
                         " in " + std::to_string(stmt.columnInt(2)) + " rows";
                break;
            }
            seen.push_back(stmt.columnInt(0));
            ++reads;
        }
        readerEnded = true;
    });
    std::vector<int64_t> refused;
    // The reader is under way before the first commit (a deadline in real time: it is a thread).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reads == 0 && !readerEnded && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (reads > 0 && !readerEnded) {
        for (int gen = 1; gen <= kGenerations; ++gen) {
            Transaction tx(*writer);
            if (auto e = writer->exec("UPDATE g SET gen = ?, pad = randomblob(3000)", {int64_t(gen)})) {
                ADD_FAILURE() << e->description;
                break;
            }
            const bool refuse = gen % 5 == 0;
            if (refuse) probe.failLogWrites(1);
            const auto error = tx.commit();
            EXPECT_EQ(bool(error), refuse) << "generation " << gen;
            if (refuse) refused.push_back(gen);
        }
    }
    writing = false;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken, "");
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(std::count(refused.begin(), refused.end(), seen[i]), 0) << "a refused generation: " << seen[i];
        if (i > 0) {
            EXPECT_GE(seen[i], seen[i - 1]);
        }
    }
    auto stmt = writer->prepare("SELECT min(gen), max(gen) FROM g");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnInt(0), kGenerations - 1);  // the last one was refused
    EXPECT_EQ(stmt.columnInt(1), kGenerations - 1);
}

// The store's connection goes while a statement or a blob of it is still open: they keep it,
// and its VFS, usable, and it closes (its log taken back into the file) once they are done.
TEST_F(WalAppendVfsTest, AStatementOrBlobLeftOpenKeepsTheConnectionUntilDone) {
    for (bool blob : {false, true}) {
        SCOPED_TRACE(blob ? "a blob" : "a statement");
        auto writer = openWriter();
        ASSERT_TRUE(writer);
        ASSERT_FALSE(commitRows(*writer, 0, 5));
        sqlite3* handle = writer->handle();
        sqlite3_stmt* stmt = nullptr;
        sqlite3_blob* open = nullptr;
        if (blob)
            ASSERT_EQ(sqlite3_blob_open(handle, "main", "t", "bytes", 3, 0, &open), SQLITE_OK);
        else
            ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT count(*) FROM t", -1, &stmt, nullptr), SQLITE_OK);
        writer.reset();
        if (blob) {
            std::string bytes(kPageBytes, '\0');
            EXPECT_EQ(sqlite3_blob_read(open, bytes.data(), kPageBytes, 0), SQLITE_OK);
            EXPECT_EQ(bytes, rowBytes(3));
            EXPECT_EQ(sqlite3_blob_close(open), SQLITE_OK);
        } else {
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(stmt, 0), 5);
            EXPECT_EQ(sqlite3_finalize(stmt), SQLITE_OK);
        }
        // The last connection to the store has closed: its log is gone.
        EXPECT_FALSE(fnd::paths::fileExists(path + "-wal"));
        EXPECT_EQ(rowsSeen(), 5);
        fnd::paths::removeFile(path);
    }
}

// The VFS driven by hand, in an order SQLite's own writes do not take today: a frame still
// gathered when SQLite publishes (the barrier of the database file). Nothing is written inside
// the barrier, and a refused write fails its own operation only: the log's next ones go through.
TEST_F(WalAppendVfsTest, NothingIsWrittenInsideTheBarrierAndARefusalDoesNotLast) {
    LogWriteProbe probe;
    auto walAppend = backend::WalAppendVfs::make();
    ASSERT_TRUE(walAppend);
    sqlite3_vfs* vfs = sqlite3_vfs_find(walAppend->name());
    ASSERT_TRUE(vfs);
    sqlite3_filename name = sqlite3_create_filename(path.c_str(), (path + "-journal").c_str(), (path + "-wal").c_str(), 0, nullptr);
    auto block = [&] { return std::make_unique<std::max_align_t[]>(size_t(vfs->szOsFile) / sizeof(std::max_align_t) + 1); };
    auto mainBlock = block();
    auto logBlock = block();
    auto* main = reinterpret_cast<sqlite3_file*>(mainBlock.get());
    auto* log = reinterpret_cast<sqlite3_file*>(logBlock.get());
    int flags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, name, main, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &flags), SQLITE_OK);
    ASSERT_EQ(vfs->xOpen(vfs, sqlite3_filename_wal(name), log, SQLITE_OPEN_WAL | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &flags),
              SQLITE_OK);
    const std::string header(24, '\0');  // not a commit's: its size in pages is 0
    const std::string page = rowBytes(1);
    auto writeFrame = [&](sqlite3_int64 at) {
        return log->pMethods->xWrite(log, header.data(), int(header.size()), at) == SQLITE_OK &&
               log->pMethods->xWrite(log, page.data(), int(page.size()), at + 24) == SQLITE_OK;
    };
    ASSERT_TRUE(writeFrame(32));
    EXPECT_EQ(probe.writes(), 0);  // gathered
    probe.failLogWrites(1);
    main->pMethods->xShmBarrier(main);
    EXPECT_EQ(probe.writes() + probe.failed(), 0) << "written inside the barrier";
    // The sync sends what is gathered: refused once, then the log goes on.
    EXPECT_NE(log->pMethods->xSync(log, SQLITE_SYNC_NORMAL), SQLITE_OK);
    EXPECT_EQ(probe.failed(), 1);
    EXPECT_TRUE(writeFrame(32));
    EXPECT_EQ(log->pMethods->xSync(log, SQLITE_SYNC_NORMAL), SQLITE_OK);
    EXPECT_EQ(probe.writes(), 1);
    sqlite3_int64 size = 0;
    EXPECT_EQ(log->pMethods->xFileSize(log, &size), SQLITE_OK);
    EXPECT_EQ(size, 32 + 24 + kPageBytes);
    log->pMethods->xClose(log);
    main->pMethods->xClose(main);
    sqlite3_free_filename(name);
}

}  // namespace
}  // namespace backendtest
