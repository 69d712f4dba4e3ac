#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view/View.h"

namespace ui {
class Label;
class ScrollView;
}  // namespace ui

namespace kinds {

class SpinnerView;

// The strip above a scroll view's content that the user pulls down. Past kThreshold points
// a release starts the refresh: the strip stays in view (the top inset grows by kHeight)
// with its spinner turning, and the action runs once, until stopAnimating.
class PullToRefreshView : public ui::View {
public:
    enum class State { Stopped, Triggered, Loading };
    static constexpr double kHeight = 60;
    static constexpr double kThreshold = 60;

    PullToRefreshView(std::weak_ptr<ui::ScrollView> scrollView, std::function<void()> action);

    State state() const { return state_; }
    // Shows the spinner and runs the action (as a release past the threshold does).
    void startAnimating();
    void stopAnimating();
    // The text under the spinner for the current state.
    std::string title() const;

    // Called by PullToRefresh when the scroll view moves.
    void scrollViewDidScroll();
    void layoutSubviews() override;
    void didMoveToSuperview() override { attachParts(); }

private:
    void setState(State s);
    void attachParts();

    std::weak_ptr<ui::ScrollView> scrollView_;
    std::function<void()> action_;
    State state_ = State::Stopped;
    std::shared_ptr<SpinnerView> spinner_;
    std::shared_ptr<ui::Label> label_;
};

}  // namespace kinds
