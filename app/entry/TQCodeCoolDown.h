#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/Label.h"

// The 60 s wait before another SMS code can be asked for: the label counts "60s" down to
// "1s" once a second, the code button is disabled meanwhile and comes back with the image
// "login_button_again". The wait runs on after the screen is left, ending by itself, but it
// holds the screen's label and button weakly and never the screen: the run loop owns the
// timer, the timer owns this wait, and the screen goes as soon as it is left. (A timer that
// held its screen kept it, its fields and their observers alive until the run loop let go.)
class TQCodeCoolDown : public std::enable_shared_from_this<TQCodeCoolDown> {
public:
    static constexpr double kSeconds = 60;
    static constexpr const char* kAgainImage = "login_button_again";

    // Shows the label, disables the button, sets 60 and fires the repeating 1 s timer at once.
    void start(const std::shared_ptr<ui::Label>& label, const std::shared_ptr<ui::Button>& button);
    // One tick: shows the seconds left and lowers them, or at 0 ends the wait.
    void tick();

    double sec() const { return sec_; }
    bool isRunning() const {
        auto timer = timer_.lock();
        return timer && timer->isValid();
    }

private:
    double sec_ = 0;
    std::weak_ptr<fnd::Timer> timer_;
    std::weak_ptr<ui::Label> label_;
    std::weak_ptr<ui::Button> button_;
};
