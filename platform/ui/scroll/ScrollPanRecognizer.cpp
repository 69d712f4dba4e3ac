/*
 * Follows the first touch of each list and decides whether the stroke is a drag, a sideways swipe
 * or neither. While undecided it stays Possible; once a drag begins, it passes the total
 * translation to the scroll view, and on release the velocity. Positions are in window
 * coordinates, which do not shift as the content scrolls under the finger. The scroll view is held
 * weakly, so it is locked again in each handler.
 */
#include "platform/ui/scroll/ScrollPanRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/scroll/ScrollView.h"

namespace ui {

namespace {
double timeOf(const Touch& t) {
    return t.timestamp() > 0 ? t.timestamp() : fnd::Clock::shared().monotonic();
}
}  // namespace

void ScrollPanRecognizer::reset() {
    GestureRecognizer::reset();
    translation_ = {};
    swiping_ = false;
    samples_.clear();
}

void ScrollPanRecognizer::touchesBegan(const TouchList& touches, const Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    if (touches.empty()) return;
    auto sv = scrollView_.lock();
    // The empty-samples test keeps a second finger from moving the start point of a stroke already
    // under way.
    if (state() == GestureRecognizerState::Possible && samples_.empty()) {
        start_ = touches.front()->locationInWindow();
        samples_.push_back({start_, timeOf(*touches.front())});
        // A finger on decelerating content stops it where it is.
        if (sv && sv->animationKind_ == ScrollView::AnimationKind::Deceleration) {
            sv->stopAnimation();
            sv->decelerating_ = false;
        }
    }
}

void ScrollPanRecognizer::touchesMoved(const TouchList& touches, const Event& event) {
    GestureRecognizer::touchesMoved(touches, event);
    auto sv = scrollView_.lock();
    if (touches.empty() || !sv) return;
    Point p = touches.front()->locationInWindow();
    // Only the last four samples are kept, so velocity() reflects the latest movement and not the
    // whole stroke.
    samples_.push_back({p, timeOf(*touches.front())});
    while (samples_.size() > 4) samples_.pop_front();
    translation_ = {p.x - start_.x, p.y - start_.y};
    if (state() == GestureRecognizerState::Possible) {
        double dx = std::fabs(translation_.x), dy = std::fabs(translation_.y);
        // The larger axis must reach 10 points. With scrolling disabled the recogniser stays
        // Possible, however far the finger goes.
        if (std::max(dx, dy) < kHysteresis || !sv->isScrollEnabled()) return;
        bool horizontal = dx > dy;
        // The dominant axis decides. If the content scrolls that way a drag begins; otherwise a
        // sideways stroke is remembered as a swipe for touchesEnded(), and a vertical one fails
        // unless a swipe was already noted. A noted swipe can still turn into a drag if a
        // scrollable axis comes to dominate.
        if (horizontal ? sv->scrollsHorizontally() : sv->scrollsVertically()) {
            setState(GestureRecognizerState::Began);
            sv->beginDragging();
            sv->dragTo(translation_);
        } else if (horizontal && !swiping_) {
            swiping_ = true;
        } else if (!horizontal && !swiping_) {
            setState(GestureRecognizerState::Failed);
        }
        return;
    }
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
        if (auto s = scrollView_.lock()) s->dragTo(translation_);
    }
}

Point ScrollPanRecognizer::velocity() const {
    if (samples_.size() < 2) return {};
    const auto& a = samples_.front();
    const auto& b = samples_.back();
    double dt = b.t - a.t;
    // Samples with practically equal times would give a huge or infinite speed, so they count as
    // no movement. Otherwise 50 points upwards in 0.05 s gives a y velocity of -1000.
    if (dt <= 1e-6) return {};
    return {(b.p.x - a.p.x) / dt, (b.p.y - a.p.y) / dt};
}

void ScrollPanRecognizer::touchesEnded(const TouchList& touches, const Event& event) {
    // The base may reset this recogniser; keep what the stroke was first.
    bool swiping = swiping_;
    Point start = start_, translation = translation_;
    GestureRecognizer::touchesEnded(touches, event);
    auto sv = scrollView_.lock();
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        // Read before the state changes, because reset() empties samples_ and the velocity would
        // then be zero.
        Point v = velocity();
        setState(GestureRecognizerState::Ended);
        if (sv) sv->endDragging(v);
    } else {
        if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
        if (sv && swiping) sv->horizontalSwipe(sv->convertPointFromView(start, nullptr), translation.x);
    }
}

void ScrollPanRecognizer::touchesCancelled(const TouchList& touches, const Event& event) {
    GestureRecognizer::touchesCancelled(touches, event);
    auto sv = scrollView_.lock();
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Cancelled);
        // Zero velocity means no glide, but endDragging() still brings content back from beyond
        // its edge or settles it on the nearest page.
        if (sv) sv->endDragging({});
    } else {
        setState(GestureRecognizerState::Failed);
    }
}

}  // namespace ui
