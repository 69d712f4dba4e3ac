/*
 * Keeps a strip just below the scroll view's content and turns a user's scroll to the end into one
 * run of the action. scrollViewDidScroll decides, startAnimating enters Loading, and stopAnimating
 * leaves it. The Loading checks pair the inset changes: kHeight is added once on the way in and
 * taken off once on the way out.
 */
#include "platform/kinds/refresh/InfiniteScrollingView.h"

#include <algorithm>

#include "platform/kinds/hud/SpinnerView.h"
#include "platform/ui/scroll/ScrollView.h"

namespace kinds {

InfiniteScrollingView::InfiniteScrollingView(std::weak_ptr<ui::ScrollView> scrollView, std::function<void()> action)
    : scrollView_(std::move(scrollView)), action_(std::move(action)) {
    setOpaque(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    spinner_ = std::make_shared<SpinnerView>(ui::Rect(0, 0, 20, 20), ui::Color::gray());
    spinner_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
}

// Views cannot take subviews while being made, so the spinner joins on first use.
void InfiniteScrollingView::attachParts() {
    if (!spinner_->superview()) addSubview(spinner_);
}

// The strip's top is the content height, so this must run again whenever the content size changes.
void InfiniteScrollingView::place() {
    auto sv = scrollView_.lock();
    if (!sv) return;
    double width = sv->bounds().width();
    setFrame(ui::Rect(0, sv->contentSize().height, width, kHeight));
    spinner_->setFrame(ui::Rect(width / 2 - 10, kHeight / 2 - 10, 20, 20));
}

void InfiniteScrollingView::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    // Switching off during a load also ends it, so the 60 points added to the bottom inset do not
    // stay behind a hidden strip.
    if (!enabled) stopAnimating();
    enabled_ = enabled;
    setHidden(!enabled);
}

void InfiniteScrollingView::scrollViewDidScroll(double oldOffsetY, double newOffsetY) {
    auto sv = scrollView_.lock();
    if (!sv || !enabled_ || state_ == State::Loading) return;
    if (sv->contentSize().height <= 0) return;
    // Only the user's own scrolling towards the end fires, not a reload or a programmatic move.
    if (!sv->isDragging() && !sv->isDecelerating()) return;
    if (newOffsetY <= oldOffsetY) return;
    // With content 1000 high, a view of 600 and no insets, the end is at offset 400. Content only
    // 200 high would give -400, so the comparison below uses the resting top offset instead, and
    // such a list fires only once scrolled past or back to its top.
    double bottom = sv->contentSize().height + sv->contentInset().bottom - sv->bounds().height();
    if (newOffsetY >= std::max(bottom, -sv->contentInset().top)) startAnimating();
}

void InfiniteScrollingView::startAnimating() {
    auto sv = scrollView_.lock();
    if (!sv || !enabled_ || state_ == State::Loading) return;
    auto keep = shared_from_this();
    // Set before the inset changes and the action runs, so a scroll report or second start from
    // within either returns at once.
    state_ = State::Loading;
    place();
    spinner_->startAnimating();
    ui::EdgeInsets inset = sv->contentInset();
    inset.bottom += kHeight;
    sv->setContentInset(inset);
    if (action_) {
        auto action = action_;
        action();
    }
}

void InfiniteScrollingView::stopAnimating() {
    if (state_ != State::Loading) return;
    // State and spinner are reset even when the scroll view is gone; only the inset needs it.
    state_ = State::Stopped;
    spinner_->stopAnimating();
    auto sv = scrollView_.lock();
    if (!sv) return;
    ui::EdgeInsets inset = sv->contentInset();
    inset.bottom -= kHeight;
    sv->setContentInset(inset);
}

}  // namespace kinds
