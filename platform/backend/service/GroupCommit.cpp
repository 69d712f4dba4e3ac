#include "platform/backend/service/GroupCommit.h"

#include <sqlite3.h>

#include <exception>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

GroupCommit::GroupCommit(Database& db, WriterMutex& lock, Bounds bounds) : db_(db), lock_(lock), bounds_(bounds) {
    lock_.setOnOtherEntry([this] { commitOpenGroup(); });
}

GroupCommit::~GroupCommit() {
    std::lock_guard lock(lock_);  // commits a group still open
    lock_.setOnOtherEntry(nullptr);
}

bool GroupCommit::afterCommit(std::function<void()> work) {
    if (!lock_.heldByThisThread() || !current_) return false;
    current_->afterCommit.push_back(std::move(work));
    return true;
}

Answer GroupCommit::run(const std::function<Answer()>& write) {
    if (lock_.heldByThisThread()) return write();  // a write asked from inside a write
    Member me;
    Answer answer;
    std::shared_ptr<Outcome> outcome;
    waiting_.fetch_add(1, std::memory_order_acq_rel);
    lock_.lockForGroup();
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    {
        std::unique_lock held(lock_, std::adopt_lock);
        if (!open_ && !db_.exec("BEGIN IMMEDIATE")) {
            open_ = true;
            outcome_ = std::make_shared<Outcome>();
            writes_ = 0;
            openedAt_ = std::chrono::steady_clock::now();
        }
        if (open_) outcome = outcome_;
        current_ = &me;
        try {
            answer = write();
        } catch (const std::exception& e) {
            // Whatever it did stays in the group, as it would have been committed on its own;
            // the group must still be committed for the writes before it.
            answer = Answer::failure(errc::kInternal, e.what());
        }
        current_ = nullptr;
        if (outcome && sqlite3_get_autocommit(db_.handle())) {
            // An error rolled the whole transaction back: the group's writes are gone.
            open_ = false;
            finish(outcome, fnd::Error(errc::kInternal, kBackendErrorDomain, "the write was rolled back: " + db_.lastError()));
        } else if (outcome) {
            ++writes_;
            bool queued = waiting_.load(std::memory_order_acquire) > 0;
            if (!queued || writes_ >= bounds_.writes || std::chrono::steady_clock::now() - openedAt_ >= bounds_.age)
                commitOpenGroup();
        }
    }
    if (outcome) {
        std::unique_lock lock(doneMutex_);
        done_.wait(lock, [&] { return outcome->done; });
        if (outcome->error) return Answer::failure(outcome->error->code, outcome->error->description);
    }
    // Not in a group (its transaction could not begin), it committed on its own as it went.
    for (auto& work : me.afterCommit) work();
    return answer;
}

void GroupCommit::commitOpenGroup() {
    if (!open_) return;
    open_ = false;
    fnd::MaybeError error = db_.exec("COMMIT");
    if (error) db_.exec("ROLLBACK");
    finish(outcome_, std::move(error));
}

void GroupCommit::finish(const std::shared_ptr<Outcome>& outcome, fnd::MaybeError error) {
    {
        std::lock_guard lock(doneMutex_);
        outcome->done = true;
        outcome->error = std::move(error);
    }
    done_.notify_all();
}

}  // namespace backend
