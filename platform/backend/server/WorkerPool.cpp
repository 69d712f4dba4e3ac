/*
 * Runs posted work on a set of threads that take it from one shared queue. The mutex covers the
 * queue and the stopping flag together, so a piece of work is either queued before the stop or
 * refused by post(). stop() has to be called from outside these threads, since a thread cannot
 * join itself.
 */
#include "platform/backend/server/WorkerPool.h"

#include <exception>
#include <string>

#include "platform/foundation/Log.h"

namespace backend {

WorkerPool::WorkerPool(int threads) {
    // Zero or a negative count still gives one thread, so posted work has someone to run it.
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { runWorker(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(work));
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    wake_.notify_one();
    return true;
}

void WorkerPool::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    // Dropped outside the lock: what the work held (connections) may post again while it goes.
    dropped.clear();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkerPool::runWorker() {
    for (;;) {
        // Local to one turn of the loop, so what the work captured is released before the thread
        // waits again.
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            // One request's failure must not take a worker away.
            fnd::Log::line(std::string("backend server worker: ") + e.what());
        }
    }
}

}  // namespace backend
