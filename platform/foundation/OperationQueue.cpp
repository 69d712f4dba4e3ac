/*
 * Runs queued functions on worker threads that take them from the front of one shared deque. Each
 * added operation also counts as external work on the main RunLoop, from before it is queued until
 * it has run or been cancelled.
 */
#include "platform/foundation/OperationQueue.h"

#include "platform/foundation/RunLoop.h"

namespace fnd {

OperationQueue::OperationQueue(int maxConcurrent) : max_(maxConcurrent > 0 ? maxConcurrent : 1) {}

OperationQueue::~OperationQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) {
        if (w.get_id() == std::this_thread::get_id())
            w.detach();
        else if (w.joinable())
            w.join();
    }
}

void OperationQueue::addOperation(Operation op) {
    RunLoop::main().beginExternalWork();
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(op));
    // Starts a thread per added operation until max_ exist, even if a worker is idle; with a limit
    // of 3 the fourth add starts none.
    if (static_cast<int>(workers_.size()) < max_) workers_.emplace_back([this] { workerLoop(); });
    wake_.notify_one();
}

void OperationQueue::cancelAllOperations() {
    std::deque<Operation> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
    }
    for (size_t i = 0; i < dropped.size(); ++i) RunLoop::main().endExternalWork();
    idle_.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return pending_.empty() && running_ == 0; });
}

size_t OperationQueue::operationCount() {
    std::lock_guard lock(mutex_);
    return pending_.size() + static_cast<size_t>(running_);
}

void OperationQueue::workerLoop() {
    for (;;) {
        Operation op;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            // Stopping ends a worker only once the queue is empty, so destroying the queue still
            // runs what is pending unless cancelAllOperations came first.
            if (pending_.empty()) return;
            op = std::move(pending_.front());
            pending_.pop_front();
            ++running_;
        }
        op();
        // Frees what the operation captured while it still counts as running and as external work.
        op = nullptr;
        RunLoop::main().endExternalWork();
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace fnd
