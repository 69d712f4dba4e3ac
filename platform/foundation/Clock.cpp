/*
 * Serves time from the system clocks or, in manual mode, from two stored values. The atomic flag
 * picks the source without a lock; the mutex guards the stored values.
 */
#include "platform/foundation/Clock.h"

#include <chrono>

namespace fnd {

Clock& Clock::shared() {
    static Clock clock;  // the clock outlives every singleton; its mode is reset by tests
    return clock;
}

double Clock::now() const {
    if (manual_.load()) {
        std::lock_guard lock(mutex_);
        return manualWall_;
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Clock::monotonic() const {
    if (manual_.load()) {
        std::lock_guard lock(mutex_);
        return manualMonotonic_;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Clock::useManual(double wallStart) {
    std::lock_guard lock(mutex_);
    manualWall_ = wallStart;
    manualMonotonic_ = 1000;
    // Set last: a reader that sees the flag then takes the mutex and finds both start values in
    // place.
    manual_ = true;
}

void Clock::useSystem() { manual_ = false; }

void Clock::advance(double seconds) {
    // Ignoring zero and negative steps keeps the manual monotonic time from going back.
    if (seconds <= 0) return;
    std::lock_guard lock(mutex_);
    manualWall_ += seconds;
    manualMonotonic_ += seconds;
}

void Clock::setWall(double wall) {
    std::lock_guard lock(mutex_);
    manualWall_ = wall;
}

}  // namespace fnd
