#pragma once

#include <memory>

#include "platform/ui/control/Button.h"
#include "platform/ui/controller/ViewController.h"

// Feedback: where to write to, and the log-out button.
class TQSettingFeedbackViewController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TQSettingFeedbackViewController";
    std::string className() const override { return kClassName; }

    void loadView() override;
    void viewDidLoad() override;
    // Logs out, closes the messaging client (the signed-out user's messages stop arriving
    // here) and shows the entry screens. The account's keychain item stays.
    void logoutAction(const std::shared_ptr<ui::Button>& sender);

    std::shared_ptr<ui::Button> logoutButton() const { return logoutButton_.lock(); }

private:
    std::weak_ptr<ui::Button> logoutButton_;
};
