// Writes queued for the write lock share one transaction: one commit for the queue, each write
// answered only once it is committed, a failing write rolling back only itself, and anyone else
// taking the lock finding the queue's writes committed first.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/GroupCommit.h"
#include "platform/backend/service/users/InstallationSecrets.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Answer;
using backend::Database;
using backend::GroupCommit;

class GroupCommitTest : public testenv::Test {
protected:
    void SetUp() override {
        path = fnd::paths::join(env.root(), "group.sqlite");
        auto [opened, error] = Database::open(path);
        ASSERT_FALSE(error);
        db = std::move(opened);
        ASSERT_FALSE(db->exec("CREATE TABLE t (x INTEGER PRIMARY KEY)"));
        sqlite3_commit_hook(db->handle(), [](void* n) { return ++*static_cast<std::atomic<int>*>(n), 0; }, &commits);
        // Bounds out of reach: a group here ends only when its queue does.
        group = std::make_unique<GroupCommit>(*db, lock, GroupCommit::Bounds{1000, std::chrono::hours(1)});
    }
    void TearDown() override { group.reset(); }

    Answer insert(int x) {
        auto e = db->exec("INSERT INTO t (x) VALUES (?)", {int64_t(x)});
        return e ? Answer::failure(e->code, e->description) : Answer::success();
    }
    // Rows committed, as another connection sees them.
    int committedRows() {
        auto [reader, error] = Database::openReader(path);
        if (error) return -1;
        auto stmt = reader->prepare("SELECT count(*) FROM t");
        return stmt.step() ? int(stmt.columnInt(0)) : -1;
    }
    // The first write holds the lock until `others` writes queue behind it, then all run.
    std::vector<Answer> queueBehindFirst(int others, const std::function<Answer(int)>& write) {
        std::vector<Answer> answers(others + 1);
        std::vector<std::thread> threads;
        std::atomic<bool> firstIn{false};
        threads.emplace_back([&] {
            answers[0] = group->run([&] {
                firstIn = true;
                while (group->queued() < others) std::this_thread::yield();
                return write(0);
            });
        });
        while (!firstIn) std::this_thread::yield();
        for (int i = 1; i <= others; ++i) threads.emplace_back([&, i] { answers[i] = group->run([&, i] { return write(i); }); });
        for (auto& t : threads) t.join();
        return answers;
    }

    std::string path;
    std::unique_ptr<Database> db;
    backend::WriterMutex lock;
    std::unique_ptr<GroupCommit> group;
    std::atomic<int> commits{0};
};

TEST_F(GroupCommitTest, QueuedWritesShareOneCommitAndAreAnsweredAfterIt) {
    auto answers = queueBehindFirst(5, [&](int i) { return insert(i); });
    for (auto& a : answers) EXPECT_TRUE(a.ok()) << a.message;
    EXPECT_EQ(commits.load(), 1);
    EXPECT_EQ(committedRows(), 6);
}

TEST_F(GroupCommitTest, EachWriteIsCommittedWhenItIsAnswered) {
    std::vector<std::thread> threads;
    std::atomic<int> missing{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                int x = t * 100 + i;
                if (!group->run([&] { return insert(x); }).ok()) ++missing;
                auto [reader, error] = Database::openReader(path);
                auto stmt = reader->prepare("SELECT 1 FROM t WHERE x = ?");
                stmt.bind(1, int64_t(x));
                if (!stmt.step()) ++missing;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(committedRows(), 100);
}

TEST_F(GroupCommitTest, AFailingWriteRollsBackOnlyItself) {
    auto answers = queueBehindFirst(4, [&](int i) {
        backend::Transaction tx(*db);
        insert(i);
        if (i == 2) {
            insert(1000);
            return Answer::failure(backend::errc::kInvalidJson, "refused");  // rolled back, not committed
        }
        if (auto e = tx.commit()) return Answer::failure(e->code, e->description);
        return Answer::success();
    });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(answers[i].ok(), i != 2) << i;
    EXPECT_EQ(commits.load(), 1);
    EXPECT_EQ(committedRows(), 4);
}

TEST_F(GroupCommitTest, AConstraintErrorFailsOnlyItsOwnWrite) {
    ASSERT_TRUE(group->run([&] { return insert(7); }).ok());
    auto answers = queueBehindFirst(3, [&](int i) { return insert(i == 1 ? 7 : 10 + i); });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(answers[i].ok(), i != 1) << i;
    EXPECT_EQ(committedRows(), 4);
}

TEST_F(GroupCommitTest, AnyoneElseTakingTheLockFindsTheGroupCommitted) {
    // Each round a write leaves its group open for one queued behind it while the operator
    // asks for the lock too; whoever of the two gets it, the operator never runs inside the
    // open group: it sees the first write committed.
    for (int round = 0; round < 10; ++round) {
        std::atomic<bool> written{false};
        int seen = -1;
        std::thread writer([&] {
            group->run([&] {
                auto a = insert(2 * round);
                written = true;
                while (group->queued() < 1) std::this_thread::yield();
                return a;
            });
        });
        std::thread queued([&] {
            while (!written) std::this_thread::yield();
            group->run([&] { return insert(2 * round + 1); });
        });
        while (!written) std::this_thread::yield();
        std::thread other([&] {
            std::lock_guard held(lock);
            seen = committedRows();
        });
        other.join();
        writer.join();
        queued.join();
        EXPECT_GE(seen, 2 * round + 1) << round;
        EXPECT_EQ(sqlite3_get_autocommit(db->handle()), 1);
    }
    EXPECT_EQ(committedRows(), 20);
}

TEST_F(GroupCommitTest, WorkAfterCommitRunsOnlyOnceCommitted) {
    int rowsWhenRun = -1;
    bool deferred = false;
    ASSERT_TRUE(group->run([&] {
                         insert(1);
                         deferred = group->afterCommit([&] { rowsWhenRun = committedRows(); });
                         return Answer::success();
                     }).ok());
    EXPECT_TRUE(deferred);
    EXPECT_EQ(rowsWhenRun, 1);
    EXPECT_FALSE(group->afterCommit([] {}));  // outside a write
}

TEST_F(GroupCommitTest, WorkNotedInASavepointRolledBackIsDropped) {
    std::mutex mutex;
    std::vector<std::string> ran;
    // Each write's work runs in its own thread once the group committed.
    auto note = [&](std::string what) {
        return [&mutex, &ran, what] {
            std::lock_guard lock(mutex);
            ran.push_back(what);
        };
    };
    // Two writes in one group: each keeps what it noted outside the savepoint it rolls back,
    // and a savepoint committed inside one rolled back goes with it.
    auto answers = queueBehindFirst(1, [&](int i) {
        const std::string me = std::to_string(i);
        group->afterCommit(note(me + " kept"));
        {
            backend::Transaction outer(*db);
            {
                backend::Transaction inner(*db);
                group->afterCommit(note(me + " inner"));
                EXPECT_FALSE(inner.commit());
            }
            group->afterCommit(note(me + " outer"));
            // The second write rolls its savepoint back.
            if (i == 0) {
                EXPECT_FALSE(outer.commit());
            }
        }
        return insert(i);
    });
    ASSERT_TRUE(answers[0].ok() && answers[1].ok());
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"0 inner", "0 kept", "0 outer", "1 kept"}));
}

TEST_F(GroupCommitTest, ASecretBoundInAGroupRolledBackIsNotKept) {
    using Standing = backend::InstallationSecrets::Standing;
    backend::InstallationSecrets secrets(*db, [&](std::function<void()> work) { return group->afterCommit(std::move(work)); });
    ASSERT_FALSE(secrets.createSchema());
    // The device's first request binds its secret and reads the binding back; a later write of
    // the same group ends the transaction as an I/O error would, so the binding is gone.
    auto answers = queueBehindFirst(1, [&](int i) {
        if (i == 1) {
            db->exec("ROLLBACK");
            return Answer::success();
        }
        bool bound = secrets.verify("device", "its-secret") && secrets.standing("device", "its-secret") == Standing::kHolds;
        return bound ? Answer::success() : Answer::failure(backend::errc::kInternal, "not bound");
    });
    EXPECT_FALSE(answers[0].ok());
    EXPECT_FALSE(answers[1].ok());
    EXPECT_EQ(secrets.knownAnswer("device", "its-secret"), std::nullopt);
    EXPECT_EQ(secrets.standing("device", "another-secret"), Standing::kUnbound);

    // Bound in a group that commits, it is known from then on.
    ASSERT_TRUE(group->run([&] { return secrets.verify("device", "its-secret") ? Answer::success() : Answer::failure(1, "no"); }).ok());
    EXPECT_EQ(secrets.knownAnswer("device", "its-secret"), std::optional(true));
    EXPECT_EQ(secrets.knownAnswer("device", "another-secret"), std::optional(false));
}

}  // namespace
}  // namespace backendtest
