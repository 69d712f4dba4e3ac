/*
 * Counts taps, each running from the first finger down to the last finger up. The peak finger
 * count of a tap decides whether it matches, and a deadline between taps fails the gesture if the
 * next one is late. Enough matching taps give Ended.
 */
#include "platform/ui/touch/TapGestureRecognizer.h"

#include <cmath>

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchList&, const Event&) {
    if (state() != GestureRecognizerState::Possible) return;
    // Stops the wait started after the previous tap, which would otherwise fail the gesture while
    // this finger is down.
    cancelDeadline();
    size_t active = activeTouches().size();
    if (active == 1) start_ = locationInView(nullptr);
    maxTouches_ = std::max(maxTouches_, active);
    if (int(active) > touchesRequired_) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches, const Event&) {
    if (state() != GestureRecognizerState::Possible) return;
    for (auto& t : touches) {
        Point p = t->locationInWindow();
        if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement) {
            setState(GestureRecognizerState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (state() != GestureRecognizerState::Possible || !activeTouches().empty()) return;
    // Fingers may lift one at a time, so the peak is compared: a two-finger tap leaves maxTouches_
    // at 2 even though no finger remains.
    if (int(maxTouches_) != touchesRequired_) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // The peak belongs to one tap; the next starts counting afresh, while tapsSeen_ carries on.
    maxTouches_ = 0;
    if (++tapsSeen_ >= tapsRequired_) {
        setState(GestureRecognizerState::Ended);
        return;
    }
    // The next tap must come soon.
    setDeadline(kTapInterval, GestureRecognizerState::Failed);
}

void TapGestureRecognizer::reset() {
    tapsSeen_ = 0;
    maxTouches_ = 0;
    GestureRecognizer::reset();
}

}  // namespace ui
