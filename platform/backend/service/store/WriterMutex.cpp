/*
 * Counts a recursive lock's depth, so that only a thread's outermost entry records the owner and,
 * except through lockForGroup(), runs the hook.
 */
#include "platform/backend/service/store/WriterMutex.h"

namespace backend {

void WriterMutex::lock() {
    mutex_.lock();
    if (depth_++ == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_release);
        if (onOtherEntry_) onOtherEntry_();
    }
}

bool WriterMutex::try_lock() {
    if (!mutex_.try_lock()) return false;
    if (depth_++ == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_release);
        if (onOtherEntry_) onOtherEntry_();
    }
    return true;
}

void WriterMutex::lockForGroup() {
    mutex_.lock();
    if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_release);
}

void WriterMutex::unlock() {
    // Cleared before the mutex is released; afterwards it could wipe out the next holder's id.
    if (--depth_ == 0) owner_.store(std::thread::id{}, std::memory_order_release);
    mutex_.unlock();
}

}  // namespace backend
