#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/Label.h"

// The 60 s wait before another SMS code can be asked for: the label counts "60s" down to
// "1s" once a second, the code button is disabled meanwhile and comes back with the image
// "login_button_again". The timer keeps its screen alive and runs on after the screen is
// left, ending by itself. The run loop owns the timer and the timer owns the screen, never
// the other way round: the screen holds this wait, so a wait that held its screen or its
// timer would keep both forever once the run loop dropped the timer unfinished.
class TQCodeCoolDown : public std::enable_shared_from_this<TQCodeCoolDown> {
public:
    static constexpr double kSeconds = 60;
    static constexpr const char* kAgainImage = "login_button_again";

    // Shows the label, disables the button, sets 60 and fires the repeating 1 s timer at once.
    // `owner` (the screen) stays alive as long as the timer: until the count ends.
    void start(std::shared_ptr<void> owner, const std::shared_ptr<ui::Label>& label,
               const std::shared_ptr<ui::Button>& button);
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
