#pragma once

#include <memory>

#include "platform/ui/view/View.h"

namespace fnd {
class Timer;
}

namespace kinds {

// The running state of a view that animates by repainting itself: whether it runs, since when
// by the main clock, and a timer that asks the view for a repaint every `interval` seconds,
// kept only while the view runs inside a window.
class RedrawTicker {
public:
    explicit RedrawTicker(double interval) : interval_(interval) {}
    ~RedrawTicker();
    RedrawTicker(const RedrawTicker&) = delete;
    RedrawTicker& operator=(const RedrawTicker&) = delete;

    // Each answers false when the state does not change.
    bool start();
    bool stop();
    bool isRunning() const { return running_; }
    // Seconds since the last start.
    double elapsed() const;

    // Starts or ends the repaint timer as `view` now runs inside a window or not.
    void update(ui::View& view);

private:
    double interval_;
    bool running_ = false;
    double start_ = 0;
    std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace kinds
