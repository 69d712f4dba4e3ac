#pragma once

#include <memory>

#include "app/entry/TQCodeCoolDown.h"
#include "app/shell/KJTextField.h"
#include "app/shell/TQTextField.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/widgets/Label.h"

// The phone binding by SMS code: the number is stored on the user, a code is sent to it (then
// a 60 s wait), the code verifies it. A bound number is only shown.
class TQSettingPhoneViewController : public ui::ViewController, public KJTextFieldDelegate {
public:
    static constexpr const char* kClassName = "TQSettingPhoneViewController";
    std::string className() const override { return kClassName; }
    static constexpr size_t kPhoneLength = 11;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void bindViewInit();
    void textFieldDidChangeState() override;
    void fetchCodeAction(const std::shared_ptr<ui::Button>& sender);
    void doCodeLabelColdDownAction();
    void doColdDown();
    void doBindPhoneAction(const std::shared_ptr<ui::Button>& sender);

    bool hasBinded() const { return hasBinded_; }
    void setHasBinded(bool b) { hasBinded_ = b; }
    double sec() const { return coolDown_->sec(); }
    const std::shared_ptr<TQCodeCoolDown>& coolDown() const { return coolDown_; }

    std::shared_ptr<TQTextField> phoneTextField() const { return phoneTextField_.lock(); }
    std::shared_ptr<TQTextField> codeTextField() const { return codeTextField_.lock(); }
    // Required before the submit button is enabled; its text is not read.
    std::shared_ptr<TQTextField> passwordTextField() const { return passwordTextField_.lock(); }
    std::shared_ptr<ui::Button> submitButton() const { return submitButton_.lock(); }
    std::shared_ptr<ui::Button> fetchCodeButton() const { return fetchCodeButton_.lock(); }
    std::shared_ptr<ui::Label> codeCDLabel() const { return codeCDLabel_.lock(); }
    std::shared_ptr<ui::View> bindView() const { return bindView_.lock(); }
    std::shared_ptr<ui::Label> bindPhoneLabel() const { return bindPhoneLabel_.lock(); }

private:
    // After a verified binding: the typed password becomes the account's and the keychain's.
    bool setAccountPassword();
    bool hasBinded_ = false;
    std::shared_ptr<TQCodeCoolDown> coolDown_ = std::make_shared<TQCodeCoolDown>();
    std::weak_ptr<TQTextField> phoneTextField_, codeTextField_, passwordTextField_;
    std::weak_ptr<ui::Button> submitButton_, fetchCodeButton_;
    std::weak_ptr<ui::Label> codeCDLabel_, bindPhoneLabel_;
    std::weak_ptr<ui::View> bindView_;
};
