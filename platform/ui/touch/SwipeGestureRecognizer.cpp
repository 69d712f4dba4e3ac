/*
 * Checks a stroke against the allowed directions on each move and lift. touchesBegan stores the
 * start point and time, and evaluate compares the current location with them, going straight from
 * Possible to Ended on a match. Running out of time, having too many fingers, or lifting them all
 * without a match fails it.
 */
#include "platform/ui/touch/SwipeGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const TouchList&, const Event&) {
    if (state() != GestureRecognizerState::Possible) return;
    if (int(activeTouches().size()) > touchesRequired_) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Each added finger restarts both the point and the clock, so the stroke is measured from the
    // last finger's landing.
    start_ = locationInView(nullptr);
    startTime_ = fnd::Clock::shared().monotonic();
}

void SwipeGestureRecognizer::touchesMoved(const TouchList&, const Event&) { evaluate(false); }

void SwipeGestureRecognizer::touchesEnded(const TouchList&, const Event&) { evaluate(true); }

void SwipeGestureRecognizer::evaluate(bool ending) {
    if (state() != GestureRecognizerState::Possible) return;
    if (fnd::Clock::shared().monotonic() - startTime_ > kMaximumDuration) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    Point p = locationInView(nullptr);
    double dx = p.x - start_.x, dy = p.y - start_.y;
    struct Axis {
        uint32_t bit;
        // Each entry projects the movement so that `along` is positive in its own direction; y
        // grows downwards, hence -dy for up.
        double along, across;
    } axes[] = {{SwipeDirectionRight, dx, dy}, {SwipeDirectionLeft, -dx, dy}, {SwipeDirectionUp, -dy, dx},
                {SwipeDirectionDown, dy, dx}};
    for (auto& a : axes) {
        if (!(direction_ & a.bit)) continue;
        // For a right swipe, (60, 20) passes because 20 is within 30, while (60, 35) does not
        // match yet and a later move may still do so. The count uses trackedTouches because
        // activeTouches can already be empty on a lift.
        if (a.along >= kMinimumDistance && std::fabs(a.across) <= a.along / 2 &&
            int(trackedTouches().size()) == touchesRequired_) {
            setState(GestureRecognizerState::Ended);
            return;
        }
    }
    if (ending && activeTouches().empty()) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::reset() {
    start_ = {};
    startTime_ = 0;
    GestureRecognizer::reset();
}

}  // namespace ui
