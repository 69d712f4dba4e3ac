/*
 * Runs a callback from the main run loop, once or on a steady beat, by posting a single delayed
 * task per fire. Each task first settles what comes next, another task or the end of validity, and
 * then calls back. Invalidating clears the valid flag and cancels the task still pending.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace fnd {

// The floor keeps the interval positive, so the catch-up loop in schedule() moves forward and
// ends.
Timer::Timer(double interval, bool repeats, Callback fire)
    : interval_(interval > 0.0001 ? interval : 0.0001), repeats_(repeats), callback_(std::move(fire)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback fire) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(fire));
    timer->schedule(Clock::shared().monotonic() + timer->interval_);
    return timer;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void()> fire) {
    return scheduled(interval, repeats, Callback([fire = std::move(fire)](Timer&) { if (fire) fire(); }));
}

void Timer::schedule(double due) {
    due_ = due;
    double delay = due - Clock::shared().monotonic();
    // The pending task holds the timer: a scheduled timer lives until it is invalidated.
    pending_ = RunLoop::main().postAfter(delay, [self = shared_from_this()] {
        self->pending_ = 0;
        if (!self->valid_) return;
        if (self->repeats_) {
            // Next fire on the original beat; fires that were missed are skipped, not queued.
            double next = self->due_ + self->interval_;
            // With due 10, interval 2 and now 15, next steps through 12 and 14 to 16.
            double now = Clock::shared().monotonic();
            while (next <= now) next += self->interval_;
            // Rescheduling comes before the callback, so a callback that calls invalidate()
            // cancels this new task too.
            self->schedule(next);
        } else {
            // Inside its callback a one-shot timer already reads as invalid.
            self->valid_ = false;
        }
        if (self->callback_) self->callback_(*self);
    });
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (pending_) {
        RunLoop::main().cancel(pending_);
        pending_ = 0;
    }
}

void Timer::fire() {
    if (valid_ && callback_) callback_(*this);
}

}  // namespace fnd
