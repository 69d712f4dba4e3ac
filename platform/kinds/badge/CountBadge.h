#pragma once

#include <memory>

#include "platform/kinds/badge/BadgeView.h"

namespace kinds {

// A red count over the top-right corner of a view (a button, typically). 0 or less shows
// nothing; above 99 shows "99+".
class CountBadge : public BadgeView {
public:
    static constexpr double kHeight = 18;

    // Made on `view` (added as its subview) with `count`.
    static std::shared_ptr<CountBadge> onView(const std::shared_ptr<ui::View>& view, long count = 0);

    CountBadge();
    long count() const { return count_; }
    void setCount(long count);
    void increment() { setCount(count_ + 1); }
    void decrement() { setCount(count_ - 1); }

    void didMoveToSuperview() override;

private:
    void place();
    long count_ = 0;
};

}  // namespace kinds
