/*
 * Follows the location of the fingers in window space and reports how far and how fast it moves.
 * touchesBegan and touchesMoved keep the two latest samples with their times, from which velocity
 * is derived, while translation is the distance from origin_ to the latest sample. Both are
 * converted to a view's coordinates only when asked for. The gesture runs from Possible through
 * Began and Changed to Ended when the last finger lifts.
 */
#include "platform/ui/touch/PanGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/view/View.h"

namespace ui {

namespace {
double now() { return fnd::Clock::shared().monotonic(); }

// A window-space vector expressed in a view's coordinates (transforms apply, offsets do not).
Point vectorInView(Point v, const std::shared_ptr<View>& view) {
    // Converting the zero point as well and subtracting it cancels the view's offset. For an
    // untransformed view at (20, 30), the vector (10, 0) gives (-10, -30) minus (-20, -30), which
    // is (10, 0) again.
    if (!view) return v;
    Point a = view->convertPointFromView({0, 0}, nullptr);
    Point b = view->convertPointFromView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}
Point vectorFromView(Point v, const std::shared_ptr<View>& view) {
    if (!view) return v;
    Point a = view->convertPointToView({0, 0}, nullptr);
    Point b = view->convertPointToView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}
}  // namespace

Point PanGestureRecognizer::current() const { return locationInView(nullptr); }

Point PanGestureRecognizer::translationInView(const std::shared_ptr<View>& view) const {
    return vectorInView({last_.x - origin_.x, last_.y - origin_.y}, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const std::shared_ptr<View>& view) {
    // Moves the origin instead of storing the translation: with last_ at (130, 50), setting (30,
    // 0) puts origin_ at (100, 50), so translationInView reads (30, 0) and grows from there.
    Point w = vectorFromView(translation, view);
    origin_ = {last_.x - w.x, last_.y - w.y};
}

Point PanGestureRecognizer::velocityInView(const std::shared_ptr<View>& view) const {
    double dt = lastTime_ - previousTime_;
    // Both times are equal right after a touch-down, so this returns zero velocity instead of
    // dividing by zero.
    if (dt <= 0) return {};
    return vectorInView({(last_.x - previous_.x) / dt, (last_.y - previous_.y) / dt}, view);
}

void PanGestureRecognizer::touchesBegan(const TouchList&, const Event&) {
    size_t n = activeTouches().size();
    if (n > maxTouches_) {
        if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
        return;
    }
    Point p = current();
    if (state() == GestureRecognizerState::Possible && n == 1) origin_ = p;
    // Making both samples equal keeps the location's jump when a finger is added out of the
    // velocity.
    previous_ = last_ = p;
    previousTime_ = lastTime_ = now();
}

void PanGestureRecognizer::touchesMoved(const TouchList&, const Event&) {
    Point p = current();
    previous_ = last_;
    previousTime_ = lastTime_;
    last_ = p;
    lastTime_ = now();
    if (state() == GestureRecognizerState::Possible) {
        if (activeTouches().size() < minTouches_) return;
        // origin_ stays put when the pan begins, so the first translation already includes the
        // distance that crossed the threshold.
        if (std::hypot(p.x - origin_.x, p.y - origin_.y) >= kHysteresis) setState(GestureRecognizerState::Began);
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (!activeTouches().empty()) return;
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
    else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Ended);
}

void PanGestureRecognizer::reset() {
    origin_ = last_ = previous_ = {};
    lastTime_ = previousTime_ = 0;
    GestureRecognizer::reset();
}

}  // namespace ui
