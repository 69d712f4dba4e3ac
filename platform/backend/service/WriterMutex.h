#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace backend {

// The service's write lock: recursive, and it knows whether the calling thread holds it, so a
// query asked while the caller is inside a write (its transaction still open) reads through
// the writer's own connection and sees that write.
class WriterMutex {
public:
    void lock();
    bool try_lock();
    void unlock();
    bool heldByThisThread() const { return owner_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // guarded by mutex_
};

}  // namespace backend
