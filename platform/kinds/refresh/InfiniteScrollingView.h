#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view/View.h"

namespace ui {
class ScrollView;
}

namespace kinds {

class SpinnerView;

// The strip under a scroll view's content. When the user scrolls to the bottom the strip
// comes into view (the bottom inset grows by kHeight) with its spinner turning, and the
// action runs once, until stopAnimating. Switched off, it neither shows nor fires.
class InfiniteScrollingView : public ui::View {
public:
    enum class State { Stopped, Loading };
    static constexpr double kHeight = 60;

    InfiniteScrollingView(std::weak_ptr<ui::ScrollView> scrollView, std::function<void()> action);

    State state() const { return state_; }
    void startAnimating();
    void stopAnimating();
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    void scrollViewDidScroll(double oldOffsetY, double newOffsetY);
    void place();
    void didMoveToSuperview() override { attachParts(); }

private:
    void attachParts();
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::function<void()> action_;
    State state_ = State::Stopped;
    bool enabled_ = true;
    std::shared_ptr<SpinnerView> spinner_;
};

}  // namespace kinds
