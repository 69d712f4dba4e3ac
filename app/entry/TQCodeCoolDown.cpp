#include "app/entry/TQCodeCoolDown.h"

#include <string>

#include "platform/ui/image/Image.h"

void TQCodeCoolDown::start(const std::shared_ptr<ui::Label>& label, const std::shared_ptr<ui::Button>& button) {
    if (auto running = timer_.lock()) running->invalidate();
    label_ = label;
    button_ = button;
    if (label) label->setHidden(false);
    if (button) button->setEnabled(false);
    sec_ = kSeconds;
    auto timer = fnd::Timer::scheduled(1.0, true, [self = shared_from_this()] { self->tick(); });
    timer_ = timer;
    timer->fire();
}

void TQCodeCoolDown::tick() {
    auto label = label_.lock();
    auto button = button_.lock();
    if (sec_ != 0) {
        if (label) label->setText(std::to_string(static_cast<long>(sec_)) + "s");
        sec_ -= 1;
        return;
    }
    if (label) label->setHidden(true);
    if (button) {
        // The picture carries its own words: the title would be drawn cut off on top of it.
        button->setImage(ui::Image::named(kAgainImage), ui::ControlState::Normal);
        button->setTitle(std::nullopt, ui::ControlState::Normal);
        button->setEnabled(true);
    }
    // The run loop lets the timer go, and with it this wait when its screen is gone.
    if (auto timer = timer_.lock()) timer->invalidate();
}
