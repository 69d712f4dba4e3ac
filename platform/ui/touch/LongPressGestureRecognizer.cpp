/*
 * Turns finger events and a timer into a press. Once exactly touchesRequired_ fingers are down,
 * touchesBegan records their location and arms a deadline that leads to Began; an extra finger,
 * too much movement or a lift before then cancels it and fails the gesture. After that, movement
 * only reports Changed, however far it goes, and lifting the last finger gives Ended.
 */
#include "platform/ui/touch/LongPressGestureRecognizer.h"

#include <cmath>

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const TouchList&, const Event&) {
    if (state() != GestureRecognizerState::Possible) return;
    int active = int(activeTouches().size());
    if (active > touchesRequired_) {
        cancelDeadline();
        setState(GestureRecognizerState::Failed);
        return;
    }
    if (active != touchesRequired_) return;
    start_ = locationInView(nullptr);
    setDeadline(minimumPressDuration_, GestureRecognizerState::Began);
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&, const Event&) {
    if (state() == GestureRecognizerState::Possible) {
        Point p = locationInView(nullptr);
        // The comparison is strict: with the default of 10, a shift of (6, 8) measures exactly 10
        // and passes, while (8, 8), about 11.3, fails.
        if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
            cancelDeadline();
            setState(GestureRecognizerState::Failed);
        }
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (state() == GestureRecognizerState::Possible) {
        cancelDeadline();
        setState(GestureRecognizerState::Failed);
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        if (activeTouches().empty()) setState(GestureRecognizerState::Ended);
    }
}

}  // namespace ui
