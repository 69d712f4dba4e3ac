#pragma once

#include <memory>

#include "app/model/TQSkillProperty.h"
#include "app/shell/KJTextField.h"
#include "app/shell/TQTextField.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/ViewController.h"

// The login by mobile number and password. A successful login keeps the typed password in
// the account's keychain item, so that the next start signs in to the same account again.
class TQEntryLoginViewController : public ui::ViewController, public KJTextFieldDelegate {
public:
    static constexpr const char* kClassName = "TQEntryLoginViewController";
    std::string className() const override { return kClassName; }
    static constexpr const char* kResetSegue = "showResetPassword";
    static constexpr const char* kHelpSegue = "showLoginHelp";
    static constexpr double kToMainDelay = 1.0;

    void loadView() override;
    void viewDidLoad() override;
    void textFieldDidChangeState() override;
    void loginAction(const std::shared_ptr<ui::Button>& sender);
    std::shared_ptr<TQSkillProperty> newSkillProperty();
    void toMain();

    std::shared_ptr<TQTextField> mobilephoneTextField() const { return mobilephoneTextField_.lock(); }
    std::shared_ptr<TQTextField> passwordTextField() const { return passwordTextField_.lock(); }
    std::shared_ptr<ui::Button> loginButton() const { return loginButton_.lock(); }
    std::shared_ptr<ui::Button> resetButton() const { return resetButton_.lock(); }
    std::shared_ptr<ui::Button> helpButton() const { return helpButton_.lock(); }

private:
    std::weak_ptr<TQTextField> mobilephoneTextField_, passwordTextField_;
    std::weak_ptr<ui::Button> loginButton_, resetButton_, helpButton_;
};
