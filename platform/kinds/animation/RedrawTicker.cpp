/*
 * Tracks running state and start time, and keeps a repeating repaint timer to match. start() and
 * stop() only flip the state, so update() must follow them, and window changes, before the timer
 * appears or goes.
 */
#include "platform/kinds/animation/RedrawTicker.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/view/Window.h"

namespace kinds {

RedrawTicker::~RedrawTicker() {
    if (timer_) timer_->invalidate();
}

bool RedrawTicker::start() {
    if (running_) return false;
    running_ = true;
    start_ = fnd::Clock::shared().monotonic();
    return true;
}

bool RedrawTicker::stop() {
    if (!running_) return false;
    running_ = false;
    return true;
}

double RedrawTicker::elapsed() const { return fnd::Clock::shared().monotonic() - start_; }

void RedrawTicker::update(ui::View& view) {
    bool want = running_ && view.window();
    if (want && !timer_) {
        // Held weakly, so the timer does not keep the view alive.
        std::weak_ptr<ui::View> weak = view.weak_from_this();
        timer_ = fnd::Timer::scheduled(interval_, true, [weak] {
            if (auto v = weak.lock()) v->setNeedsDisplay();
        });
    } else if (!want && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

}  // namespace kinds
