#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/TQActivity.h"

// The rows a profile shows of a user's activities: the whole list is held newest first and
// shown five more at a time, on the device (the user record carries the whole list).
class TQActivityPages {
public:
    using List = std::vector<std::shared_ptr<TQActivity>>;
    static constexpr size_t kPageSize = 5;

    // Before a refresh: nothing held, nothing shown, one page counted.
    void clear();
    // Takes a fetched list (posting order, oldest first) newest first and shows its first page.
    // Answers whether more rows may follow (infinite scrolling on).
    bool refresh(const List& postingOrder);
    // Appends the next page, when there is one; answers whether any row was appended.
    bool addNext();

    const List& activityArr() const { return activityArr_; }
    const List& currentActivityArr() const { return currentActivityArr_; }
    int64_t activityIndex() const { return activityIndex_; }

private:
    List activityArr_;
    List currentActivityArr_;
    int64_t activityIndex_ = 1;
};
