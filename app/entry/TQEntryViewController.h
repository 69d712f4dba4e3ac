#pragma once

#include <memory>

#include "app/entry/TQEntryStyle.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/ViewController.h"

// The entry menu: the quick start (a new device-bound account) or the login by mobile number.
class TQEntryViewController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "TQEntryViewController";
    std::string className() const override { return kClassName; }
    static constexpr const char* kQuickStartSegue = "showQuickStart";
    static constexpr const char* kLoginSegue = "showLogin";
    static constexpr const char* kBackImage = tq::entry::kBackImage;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Logs a line when somebody is signed in already; the storyboard's segue opens the form.
    void quickStartAction(const std::shared_ptr<ui::Button>& sender);
    void loginAction(const std::shared_ptr<ui::Button>& sender);

    std::shared_ptr<ui::Button> quickLoginButton() const { return quickLoginButton_.lock(); }
    std::shared_ptr<ui::Button> loginButton() const { return loginButton_.lock(); }

private:
    std::weak_ptr<ui::Button> quickLoginButton_, loginButton_;
};
