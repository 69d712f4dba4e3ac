#include "platform/ui/touch/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer() {
    if (timer_) fnd::RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void LongPressGestureRecognizer::touchesBegan(const TouchList&, const Event&) {
    if (state() != GestureRecognizerState::Possible) return;
    int active = int(activeTouches().size());
    if (active > touchesRequired_) {
        cancelTimer();
        setState(GestureRecognizerState::Failed);
        return;
    }
    if (active != touchesRequired_) return;
    start_ = locationInView(nullptr);
    cancelTimer();
    std::weak_ptr<GestureRecognizer> weak = shared_from_this();
    timer_ = fnd::RunLoop::main().postAfter(minimumPressDuration_, [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self) return;
        self->timer_ = 0;
        if (self->state() == GestureRecognizerState::Possible) self->setState(GestureRecognizerState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&, const Event&) {
    if (state() == GestureRecognizerState::Possible) {
        Point p = locationInView(nullptr);
        if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
            cancelTimer();
            setState(GestureRecognizerState::Failed);
        }
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        setState(GestureRecognizerState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
    if (state() == GestureRecognizerState::Possible) {
        cancelTimer();
        setState(GestureRecognizerState::Failed);
    } else if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
        if (activeTouches().empty()) setState(GestureRecognizerState::Ended);
    }
}

void LongPressGestureRecognizer::reset() {
    cancelTimer();
    GestureRecognizer::reset();
}

}  // namespace ui
