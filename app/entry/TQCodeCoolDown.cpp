#include "app/entry/TQCodeCoolDown.h"

#include <string>

#include "platform/ui/image/Image.h"

void TQCodeCoolDown::start(std::shared_ptr<void> owner, const std::shared_ptr<ui::Label>& label,
                           const std::shared_ptr<ui::Button>& button) {
    if (timer_) timer_->invalidate();
    owner_ = std::move(owner);
    label_ = label;
    button_ = button;
    if (label) label->setHidden(false);
    if (button) button->setEnabled(false);
    sec_ = kSeconds;
    std::weak_ptr<TQCodeCoolDown> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(1.0, true, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
    timer_->fire();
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
    if (timer_) timer_->invalidate();
    // The screen (which holds this wait) goes when nothing else wants it.
    owner_.reset();
}
