/*
 * Reverses the fetched list, shows its first five rows and then appends further slices of the held
 * list, with activityIndex_ counting the pages taken so far.
 */
#include "app/profile/TQActivityPages.h"

#include <algorithm>

void TQActivityPages::clear() {
    activityIndex_ = 1;
    activityArr_.clear();
    currentActivityArr_.clear();
}

bool TQActivityPages::refresh(const List& postingOrder) {
    clear();
    if (postingOrder.empty()) return false;
    activityArr_.assign(postingOrder.rbegin(), postingOrder.rend());
    if (activityArr_.size() < kPageSize) {
        currentActivityArr_ = activityArr_;
        return false;
    }
    currentActivityArr_.assign(activityArr_.begin(), activityArr_.begin() + kPageSize);
    return true;
}

bool TQActivityPages::addNext() {
    const size_t count = activityArr_.size();
    // With 12 rows, index 1 adds rows 5 to 9 and index 2 rows 10 and 11; at index 3, 15 exceeds 12
    // and nothing is added.
    if (count == 0 || static_cast<size_t>(activityIndex_) * kPageSize > count) return false;
    const size_t start = static_cast<size_t>(activityIndex_) * kPageSize;
    ++activityIndex_;
    const size_t end = std::min(start + kPageSize, count);
    if (start >= end) return false;
    currentActivityArr_.insert(currentActivityArr_.end(), activityArr_.begin() + start, activityArr_.begin() + end);
    return true;
}
