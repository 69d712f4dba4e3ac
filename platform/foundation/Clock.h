#pragma once

#include <atomic>
#include <mutex>

namespace fnd {

// All time in the project comes from here. In tests the clock is manual: it stands still
// until the main run loop advances it (RunLoop::runFor / runUntil).
class Clock {
public:
    static Clock& shared();

    double now() const;        // wall time, seconds since 1970 UTC
    double monotonic() const;  // seconds since an arbitrary start; never goes back

    // Manual mode: the wall clock starts at `wallStart`; time moves only by advance().
    void useManual(double wallStart);
    void useSystem();
    bool isManual() const { return manual_.load(); }
    void advance(double seconds);  // manual mode only
    void setWall(double wall);     // moves the manual wall clock (monotonic time is untouched)

private:
    Clock() = default;
    mutable std::mutex mutex_;
    std::atomic<bool> manual_{false};
    double manualWall_ = 0;
    double manualMonotonic_ = 0;
};

}  // namespace fnd
