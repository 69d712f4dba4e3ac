/*
 * Runs the form that sets a new password with a code sent by SMS. loadView builds the shared form
 * and keeps its controls, viewDidLoad wires them up, and textFieldDidChangeState decides whether
 * the submit button is enabled. Fetching a code starts the cool-down once the backend reports no
 * error; submitting sends the code and the new password and pops the screen on success. Both
 * replies hold the controller weakly, so a pending request does not keep a closed screen alive.
 */
#include "app/shell/TQErrorText.h"
#include "app/entry/TQEntryResetPWDViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/entry/TQPasswordRule.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/controller/NavigationController.h"

void TQEntryResetPWDViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("重置密码");
    auto form = tq::entry::smsCodeForm(root, "新密码", "重置密码");
    auto phone = form.phone, code = form.code, password = form.password;
    auto fetch = form.fetch, submit = form.submit;
    auto cd = form.coolDown;
    phoneTextField_ = phone;
    codeTextField_ = code;
    passwordTextField_ = password;
    fetchCodeButton_ = fetch;
    codeCDLabel_ = cd;
    submitButton_ = submit;
}

void TQEntryResetPWDViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQEntryResetPWDViewController>(shared_from_this());
    for (auto field : {phoneTextField(), codeTextField(), passwordTextField()}) {
        field->setKJDelegate(std::static_pointer_cast<KJTextFieldDelegate>(self));
        field->setRequired(true);
    }
    fetchCodeButton()->addTarget(self, &TQEntryResetPWDViewController::fetchCodeAction, ui::ControlEvent::TouchUpInside);
    submitButton()->addTarget(self, &TQEntryResetPWDViewController::doResetPasswordAction, ui::ControlEvent::TouchUpInside);
}

// Prefills the number only for a signed-in user whose number is verified; in every other case the
// field stays as it is.
void TQEntryResetPWDViewController::viewWillAppear(bool) {
    auto user = backend::BackendUser::currentUser();
    if (!user || user->mobilePhoneNumber().empty() || !user->mobilePhoneVerified()) return;
    auto phone = phoneTextField();
    phone->setText(user->mobilePhoneNumber());
    // The text was set from code, so it is validated here: the submit button depends on this
    // field's isValid().
    phone->validate();
}

void TQEntryResetPWDViewController::textFieldDidChangeState() {
    // smsCodeForm hands the button over disabled. It opens only while all three fields are valid
    // and closes again as soon as one is not.
    submitButton()->setEnabled(phoneTextField()->isValid() && codeTextField()->isValid() &&
                               passwordTextField()->isValid());
}

void TQEntryResetPWDViewController::fetchCodeAction(const std::shared_ptr<ui::Button>&) {
    auto phone = phoneTextField();
    if (!phone->validate()) {
        tq::entry::showAlert(std::nullopt, "请输入手机号");
        return;
    }
    // size() counts bytes, which equals the number of digits as long as the text is plain ASCII.
    if (phone->text().size() != kPhoneLength) {
        tq::entry::showAlert(std::nullopt, "手机号码位数错误");
        return;
    }
    std::weak_ptr<TQEntryResetPWDViewController> weak =
        std::static_pointer_cast<TQEntryResetPWDViewController>(shared_from_this());
    backend::BackendUser::requestPasswordResetWithPhoneNumber(phone->text(), [weak](bool, fnd::MaybeError error) {
        if (error) {
            tq::entry::showAlert(std::string("验证码获取失败"), tq::errorText(*error));
            return;
        }
        // The cool-down starts only after a successful request, so a failed one can be repeated at
        // once. The failure alert above needs no controller and shows even when the screen is
        // gone.
        if (auto self = weak.lock()) self->doCodeLabelColdDownAction();
    });
}

void TQEntryResetPWDViewController::doCodeLabelColdDownAction() {
    coolDown_->start(codeCDLabel(), fetchCodeButton());
}

void TQEntryResetPWDViewController::doColdDown() { coolDown_->tick(); }

void TQEntryResetPWDViewController::doResetPasswordAction(const std::shared_ptr<ui::Button>&) {
    auto root = view();
    // Checked before the progress shows: "abcde" has 5 characters, below the minimum of 6, so it
    // gives a toast and sends no request.
    if (!tq::entry::isLongEnoughPassword(passwordTextField()->text())) {
        tq::entry::showToastBelow(tq::entry::kPasswordTooShortText, root, submitButton());
        return;
    }
    kinds::ProgressHud::show(root, true);
    std::weak_ptr<TQEntryResetPWDViewController> weak =
        std::static_pointer_cast<TQEntryResetPWDViewController>(shared_from_this());
    backend::BackendUser::resetPasswordWithSmsCode(codeTextField()->text(), passwordTextField()->text(),
                                                   [weak](bool, fnd::MaybeError error) {
        auto self = weak.lock();
        // Hidden before the outcome is looked at, so that the progress goes away on failure as
        // well as on success.
        if (self) kinds::ProgressHud::hideAll(self->view(), true);
        if (error) {
            tq::entry::showAlert(std::string("重置密码失败"), tq::errorText(*error));
            return;
        }
        if (self)
            if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
        // Stands outside the check on self: the password has been changed even if the user left
        // the screen meanwhile.
        tq::entry::showAlert(std::nullopt, "重置密码成功");
    });
}
