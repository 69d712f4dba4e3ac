#pragma once

#include "app/activity/TQActivityDetailsScreen.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/widgets/Label.h"

// The activity page until its own screen exists: the activity's text in the middle and a
// back button that closes it.
class ProvisionalActivityDetailsViewController : public ui::ViewController, public TQActivityDetailsScreen {
public:
    static constexpr const char* kClassName = TQActivityDetailsScreen::kClassName;
    std::string className() const override { return kClassName; }

    void setThisActivity(std::shared_ptr<TQActivity> activity) override;
    const std::shared_ptr<TQActivity>& thisActivity() const { return activity_; }
    void viewDidLoad() override;

private:
    void showText();
    std::shared_ptr<TQActivity> activity_;
    std::shared_ptr<ui::Label> text_;
};
