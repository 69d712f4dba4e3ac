/*
 * Shows the text of one activity and lets the user close the page. The activity may arrive before
 * or after the view loads: setThisActivity and viewDidLoad both end in showText, which does
 * nothing until the label exists, so whichever runs last fills it.
 */
#include "app/activity/provisional/ProvisionalActivityDetailsViewController.h"

#include "platform/ui/control/Button.h"

void ProvisionalActivityDetailsViewController::setThisActivity(std::shared_ptr<TQActivity> activity) {
    activity_ = std::move(activity);
    showText();
}

void ProvisionalActivityDetailsViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    ui::Rect b = root->bounds();
    text_ = std::make_shared<ui::Label>(ui::Rect(20, 80, b.width() - 40, b.height() - 160));
    text_->setNumberOfLines(0);
    text_->setFont(ui::Font::systemFont(17));
    text_->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(text_);
    auto back = std::make_shared<ui::Button>(ui::Rect(10, 24, 60, 36));
    back->setTitle("返回");
    back->setTitleColor(ui::Color::rgb(35, 203, 54));
    // The button sits in the page's own view, so a strong capture in its action could keep the
    // page alive.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    back->addAction("back", [weak](const std::shared_ptr<ui::Control>&) {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    }, ui::ControlEvent::TouchUpInside);
    root->addSubview(back);
    showText();
}

void ProvisionalActivityDetailsViewController::showText() {
    if (text_) text_->setText(activity_ ? activity_->activityContent().value_or("") : std::string());
}
