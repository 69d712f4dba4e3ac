#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace fnd {

// A one-shot or repeating timer on the main run loop. The run loop keeps a scheduled timer
// alive until it is invalidated (or, for a one-shot timer, until it fired), like the platform's.
// Timers fire whatever the user is doing (scrolling included): there is only one mode.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback fire);
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void()> fire);

    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    void fire();  // runs the callback now; schedule unchanged

    Timer(double interval, bool repeats, Callback fire);

private:
    void schedule(double due);

    double interval_;
    bool repeats_;
    Callback callback_;
    bool valid_ = true;
    uint64_t pending_ = 0;
    double due_ = 0;
};

}  // namespace fnd
