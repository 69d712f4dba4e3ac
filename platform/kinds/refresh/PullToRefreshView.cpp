/*
 * Runs the pull as a small state machine: dragging moves it between Stopped and Triggered, a
 * release while Triggered enters Loading, and only stopAnimating leaves Loading. All changes after
 * construction go through setState, which keeps the label and spinner in step. The top inset grows
 * by kHeight on entering Loading and shrinks by the same on leaving, so the Loading checks must
 * stay to keep the two paired.
 */
#include "platform/kinds/refresh/PullToRefreshView.h"

#include <algorithm>

#include "platform/kinds/hud/SpinnerView.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/widgets/Label.h"

namespace kinds {

PullToRefreshView::PullToRefreshView(std::weak_ptr<ui::ScrollView> scrollView, std::function<void()> action)
    : scrollView_(std::move(scrollView)), action_(std::move(action)) {
    setOpaque(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    spinner_ = std::make_shared<SpinnerView>(ui::Rect(0, 0, 20, 20), ui::Color::gray());
    label_ = std::make_shared<ui::Label>();
    label_->setFont(ui::Font::systemFont(13));
    label_->setTextColor(ui::Color::darkGray());
    label_->setTextAlignment(ui::TextAlignment::Center);
    // setState ignores an unchanged state, so the first text has to be set here.
    label_->setText(title());
}

// Views cannot take subviews while being made, so the parts join on first use.
void PullToRefreshView::attachParts() {
    // The two parts are added together, so the spinner's superview answers for both.
    if (spinner_->superview()) return;
    addSubview(spinner_);
    addSubview(label_);
}

std::string PullToRefreshView::title() const {
    switch (state_) {
        case State::Stopped: return "下拉刷新";
        case State::Triggered: return "松开刷新";
        case State::Loading: return "正在刷新…";
    }
    return {};
}

void PullToRefreshView::setState(State s) {
    if (s == state_) return;
    state_ = s;
    label_->setText(title());
    if (s == State::Loading)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
    setNeedsLayout();
}

void PullToRefreshView::layoutSubviews() {
    attachParts();
    ui::Rect b = bounds();
    // In a strip 60 high the label spans y 36 to 54 and the spinner 12 to 32.
    label_->setFrame(ui::Rect(0, b.height() - 24, b.width(), 18));
    spinner_->setFrame(ui::Rect(b.midX() - 10, b.height() - 48, 20, 20));
}

void PullToRefreshView::scrollViewDidScroll() {
    auto sv = scrollView_.lock();
    if (!sv || state_ == State::Loading) return;
    // Distance pulled beyond the resting top. With a top inset of 20, offset -20 gives 0 and
    // offset -80 gives 60, just enough to trigger.
    double pulled = -(sv->contentOffset().y + sv->contentInset().top);
    if (sv->isDragging()) {
        // Sliding back under the threshold before letting go returns to Stopped, so that release
        // starts nothing.
        setState(pulled >= kThreshold ? State::Triggered : State::Stopped);
    } else if (state_ == State::Triggered) {
        // Let go past the threshold.
        startAnimating();
    }
}

void PullToRefreshView::startAnimating() {
    auto sv = scrollView_.lock();
    if (!sv || state_ == State::Loading) return;
    auto keep = shared_from_this();
    // Loading comes first so that scroll reports caused by the inset and offset changes below are
    // ignored.
    setState(State::Loading);
    ui::EdgeInsets inset = sv->contentInset();
    inset.top += kHeight;
    sv->setContentInset(inset);
    // Moves to the new resting top, which also brings the strip into view when the start came from
    // code. An inset of 20 becomes 80, and offset -80 shows all 60 points.
    sv->setContentOffset({sv->contentOffset().x, -inset.top}, true);
    if (action_) {
        auto action = action_;  // the action may drop this view
        action();
    }
}

void PullToRefreshView::stopAnimating() {
    if (state_ != State::Loading) return;
    setState(State::Stopped);
    auto sv = scrollView_.lock();
    if (!sv) return;
    ui::EdgeInsets inset = sv->contentInset();
    inset.top -= kHeight;
    // With the inset back from 80 to 20, an offset of -80 goes to -20, while -10 keeps its place.
    // A list being dragged or scrolled below its top is not moved.
    sv->setContentInset(inset);
    // Also ends the scroll-in of startAnimating when the answer came before it finished.
    if (!sv->isDragging() && sv->contentOffset().y <= 0)
        sv->setContentOffset({sv->contentOffset().x, std::max(sv->contentOffset().y, -inset.top)}, true);
}

}  // namespace kinds
