#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/Database.h"
#include "platform/backend/service/WriterMutex.h"

namespace backend {

// A group commits at the latest at this many writes or this age, queue or not.
struct GroupCommitBounds {
    size_t writes = 64;
    std::chrono::microseconds age{4000};
};

// Writes that queue for the write lock share one transaction: each runs in turn under the lock
// inside the open transaction (a handler's own Transaction becomes a savepoint of it, so a
// write that fails rolls back only itself), and the last of the queue (or one that finds the
// group large or old enough) commits for all. Every write is answered only after the commit
// that holds it, so nothing answered is lost when the process dies; writes keep the lock's
// order. Anyone else who takes the write lock finds the open group committed first.
class GroupCommit {
public:
    using Bounds = GroupCommitBounds;

    GroupCommit(Database& db, WriterMutex& lock, Bounds bounds = {});
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Runs `write` under the write lock in the group and answers once its group committed
    // (a failure when that commit failed). Called again from inside a write, runs it there.
    Answer run(const std::function<Answer()>& write);

    // From inside a write: `work` runs once the write is committed (after nothing when the
    // commit fails), in this thread, before the write is answered. False outside a write.
    bool afterCommit(std::function<void()> work);

    // Group entrants waiting for the write lock now.
    int queued() const { return waiting_.load(std::memory_order_acquire); }

private:
    struct Member {
        std::vector<std::function<void()>> afterCommit;
    };
    // How a group ended; its members wait for it under doneMutex_.
    struct Outcome {
        bool done = false;
        fnd::MaybeError error;
    };
    // Under the write lock.
    void commitOpenGroup();
    void finish(const std::shared_ptr<Outcome>& outcome, fnd::MaybeError error);

    Database& db_;
    WriterMutex& lock_;
    const Bounds bounds_;
    // Under the write lock.
    bool open_ = false;
    std::shared_ptr<Outcome> outcome_;  // the open group's
    size_t writes_ = 0;
    std::chrono::steady_clock::time_point openedAt_;
    Member* current_ = nullptr;
    // Group entrants waiting for the write lock.
    std::atomic<int> waiting_{0};
    std::mutex doneMutex_;
    std::condition_variable done_;
};

}  // namespace backend
