#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/store/WriterMutex.h"

namespace backend {

// A group commits at the latest at this many writes or this age, queue or not.
struct GroupCommitBounds {
    size_t writes = 64;
    std::chrono::microseconds age{4000};
};

// Writes that queue for the write lock share one transaction. The first entrant to find no one
// leading takes the lock and runs the queued writes itself, one after the other in the order
// they came, inside the open transaction (a handler's own Transaction becomes a savepoint of
// it, so a write that fails rolls back only itself); the lock is not handed from thread to
// thread between them. It commits for all once the queue is empty or the group is large or old
// enough, then lets go of the lock and of the lead. Every write is answered (in its own thread)
// only after the commit that holds it, so nothing answered is lost when the process dies;
// writes keep the order they queued in. Anyone else who takes the write lock finds the open
// group committed first (and the work before a commit done, when no group was open).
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
    // commit fails, nor when the savepoint it was noted in is rolled back), in the writer's own
    // thread, before the write is answered. False outside a write.
    bool afterCommit(std::function<void()> work);

    // Work run under the write lock inside every group's transaction just before it commits,
    // and by anyone else who takes the write lock when no group is open. Set before other
    // threads write, and cleared before what it uses goes.
    void setBeforeCommit(std::function<void()> work) { beforeCommit_ = std::move(work); }

    // Writes queued and not yet begun.
    int queued() const { return waiting_.load(std::memory_order_acquire); }

private:
    struct Entry;
    using Entries = std::vector<std::shared_ptr<Entry>>;
    // How a group ended; its members read it once told they are finished.
    struct Outcome {
        fnd::MaybeError error;
        Entries members;  // under the write lock
    };
    // One queued write, shared by its caller and whoever leads its group.
    struct Entry {
        const std::function<Answer()>* write = nullptr;
        std::vector<std::function<void()>> afterCommit;
        Answer answer;
        std::shared_ptr<Outcome> outcome;  // its group's; empty when it ran on its own
        // Told by the leader: committed (or failed), or the lead is free to take.
        std::mutex mutex;
        std::condition_variable wake;
        bool finished = false;
        bool offered = false;
    };
    // Takes the write lock and runs queued writes into one group until it commits; then
    // gives up the lead and tells each write of the group it is done.
    void lead();
    // Under the write lock.
    void runInGroup(const std::shared_ptr<Entry>& entry, Entries& done);
    void commitOpenGroup(Entries& done);
    void endGroup(fnd::MaybeError error, Entries& done);
    static void tell(const std::shared_ptr<Entry>& entry, bool finished);

    Database& db_;
    WriterMutex& lock_;
    const Bounds bounds_;
    std::function<void()> beforeCommit_;
    // Under the write lock.
    bool open_ = false;
    std::shared_ptr<Outcome> outcome_;  // the open group's
    size_t writes_ = 0;
    std::chrono::steady_clock::time_point openedAt_;
    Entry* current_ = nullptr;
    // The queue and whether someone leads.
    std::mutex state_;
    std::deque<std::shared_ptr<Entry>> pending_;
    bool leading_ = false;
    std::atomic<int> waiting_{0};
};

}  // namespace backend
