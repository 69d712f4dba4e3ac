#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace backend {

// The service's write lock: recursive, and it knows whether the calling thread holds it, so a
// query asked while the caller is inside a write (its transaction still open) reads through
// the writer's own connection and sees that write.
//
// Writes grouped into one transaction take it with lockForGroup(); anyone else taking it first
// runs the hook set by setOnOtherEntry (which commits an open group), so that nothing outside
// the group ever runs inside it.
class WriterMutex {
public:
    void lock();
    bool try_lock();
    void unlock();
    void lockForGroup();
    // Runs under the lock, on the outermost lock() or try_lock() of a thread. Set before other
    // threads use the lock.
    void setOnOtherEntry(std::function<void()> hook) { onOtherEntry_ = std::move(hook); }
    bool heldByThisThread() const { return owner_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // guarded by mutex_
    std::function<void()> onOtherEntry_;
};

}  // namespace backend
