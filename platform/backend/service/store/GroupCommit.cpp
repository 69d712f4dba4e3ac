#include "platform/backend/service/store/GroupCommit.h"

#include <sqlite3.h>

#include <exception>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

GroupCommit::GroupCommit(Database& db, WriterMutex& lock, Bounds bounds) : db_(db), lock_(lock), bounds_(bounds) {
    // Someone outside the groups takes the lock: an open group is committed first.
    lock_.setOnOtherEntry([this] {
        Entries done;
        if (!open_ && beforeCommit_) beforeCommit_();
        commitOpenGroup(done);
        for (auto& entry : done) tell(entry, true);
    });
}

GroupCommit::~GroupCommit() {
    std::lock_guard lock(lock_);  // commits a group still open
    lock_.setOnOtherEntry(nullptr);
}

bool GroupCommit::afterCommit(std::function<void()> work) {
    if (!lock_.heldByThisThread() || !current_) return false;
    // Noted with the transaction, so that a savepoint rolled back takes it back: a push
    // announcing what was rolled back would name what is never committed.
    db_.noteAfterCommit(std::move(work));
    return true;
}

Answer GroupCommit::run(const std::function<Answer()>& write) {
    if (lock_.heldByThisThread()) return write();  // a write asked from inside a write
    auto me = std::make_shared<Entry>();
    me->write = &write;
    {
        std::lock_guard state(state_);
        pending_.push_back(me);
        waiting_.fetch_add(1, std::memory_order_acq_rel);
    }
    for (;;) {
        bool leads = false;
        {
            std::lock_guard state(state_);
            if (!leading_) leading_ = leads = true;
        }
        if (leads) lead();
        std::unique_lock mine(me->mutex);
        if (me->finished) break;
        if (leads) continue;  // its own write was left for the next group
        me->wake.wait(mine, [&] { return me->finished || me->offered; });
        if (me->finished) break;
        me->offered = false;
    }
    if (me->outcome && me->outcome->error) return Answer::failure(me->outcome->error->code, me->outcome->error->description);
    for (auto& work : me->afterCommit) work();
    return std::move(me->answer);
}

void GroupCommit::lead() {
    Entries done;
    {
        lock_.lockForGroup();
        std::unique_lock held(lock_, std::adopt_lock);
        for (;;) {
            std::shared_ptr<Entry> next;
            {
                std::lock_guard state(state_);
                if (pending_.empty()) break;
                next = std::move(pending_.front());
                pending_.pop_front();
                waiting_.fetch_sub(1, std::memory_order_acq_rel);
            }
            runInGroup(next, done);
            if (open_ && (writes_ >= bounds_.writes || std::chrono::steady_clock::now() - openedAt_ >= bounds_.age)) break;
        }
        commitOpenGroup(done);
    }
    // The write lock is free: the next group may begin while this one's writes are told.
    std::shared_ptr<Entry> next;
    {
        std::lock_guard state(state_);
        leading_ = false;
        if (!pending_.empty()) next = pending_.front();
    }
    if (next) tell(next, false);
    for (auto& entry : done) tell(entry, true);
}

void GroupCommit::tell(const std::shared_ptr<Entry>& entry, bool finished) {
    {
        std::lock_guard lock(entry->mutex);
        (finished ? entry->finished : entry->offered) = true;
    }
    entry->wake.notify_one();
}

void GroupCommit::runInGroup(const std::shared_ptr<Entry>& entry, Entries& done) {
    if (!open_ && !db_.exec("BEGIN IMMEDIATE")) {
        open_ = true;
        outcome_ = std::make_shared<Outcome>();
        writes_ = 0;
        openedAt_ = std::chrono::steady_clock::now();
    }
    if (open_) {
        entry->outcome = outcome_;
        outcome_->members.push_back(entry);
    }
    current_ = entry.get();
    try {
        entry->answer = (*entry->write)();
    } catch (const std::exception& e) {
        // Whatever it did stays in the group, as it would have been committed on its own;
        // the group must still be committed for the writes before it.
        entry->answer = Answer::failure(errc::kInternal, e.what());
    }
    current_ = nullptr;
    entry->afterCommit = db_.takeAfterCommit();
    if (!entry->outcome) {
        // Not in a group (its transaction could not begin): it committed on its own as it went.
        done.push_back(entry);
    } else if (sqlite3_get_autocommit(db_.handle())) {
        // An error rolled the whole transaction back: the group's writes are gone.
        open_ = false;
        endGroup(fnd::Error(errc::kInternal, kBackendErrorDomain, "the write was rolled back: " + db_.lastError()), done);
    } else {
        ++writes_;
    }
}

void GroupCommit::commitOpenGroup(Entries& done) {
    if (!open_) return;
    if (beforeCommit_) beforeCommit_();
    open_ = false;
    if (sqlite3_get_autocommit(db_.handle())) {
        // An error in it rolled the whole transaction back.
        endGroup(fnd::Error(errc::kInternal, kBackendErrorDomain, "the write was rolled back: " + db_.lastError()), done);
        return;
    }
    fnd::MaybeError error = db_.commit();
    if (error) db_.exec("ROLLBACK");
    endGroup(std::move(error), done);
}

void GroupCommit::endGroup(fnd::MaybeError error, Entries& done) {
    outcome_->error = std::move(error);
    for (auto& member : outcome_->members) done.push_back(std::move(member));
    outcome_->members.clear();
    outcome_.reset();
}

}  // namespace backend
