#include "app/entry/TQEntryResetPWDViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/controller/NavigationController.h"

void TQEntryResetPWDViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("重置密码");
    const double w = root->bounds().width();
    auto phone = tq::entry::formField(root, ui::Rect(0, 84, w, 44), "手机号");
    phone->setKeyboardType(ui::KeyboardType::NumberPad);
    auto code = tq::entry::formField(root, ui::Rect(0, 129, w, 44), "验证码");
    code->setFrame(ui::Rect(0, 129, w - 110, 44));
    code->setKeyboardType(ui::KeyboardType::NumberPad);
    auto fetch = tq::entry::textButton(ui::Rect(w - 110, 129, 110, 44), "获取验证码");
    root->addSubview(fetch);
    auto cd = tq::entry::label(ui::Rect(w - 110, 129, 110, 44), "", 15, ui::Color::gray());
    cd->setTextAlignment(ui::TextAlignment::Center);
    cd->setBackgroundColor(ui::Color::whiteColor());
    cd->setHidden(true);
    root->addSubview(cd);
    auto password = tq::entry::formField(root, ui::Rect(0, 174, w, 44), "新密码");
    password->setSecureTextEntry(true);
    auto submit = tq::entry::filledButton(ui::Rect(20, 240, w - 40, 46), "重置密码");
    submit->setEnabled(false);
    root->addSubview(submit);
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

void TQEntryResetPWDViewController::viewWillAppear(bool) {
    auto user = backend::BackendUser::currentUser();
    if (!user || user->mobilePhoneNumber().empty() || !user->mobilePhoneVerified()) return;
    auto phone = phoneTextField();
    phone->setText(user->mobilePhoneNumber());
    phone->validate();
}

void TQEntryResetPWDViewController::textFieldDidChangeState() {
    submitButton()->setEnabled(phoneTextField()->isValid() && codeTextField()->isValid() &&
                               passwordTextField()->isValid());
}

void TQEntryResetPWDViewController::fetchCodeAction(const std::shared_ptr<ui::Button>&) {
    auto phone = phoneTextField();
    if (!phone->validate()) {
        tq::entry::showAlert(std::nullopt, "请输入手机号");
        return;
    }
    if (phone->text().size() != kPhoneLength) {
        tq::entry::showAlert(std::nullopt, "手机号码位数错误");
        return;
    }
    std::weak_ptr<TQEntryResetPWDViewController> weak =
        std::static_pointer_cast<TQEntryResetPWDViewController>(shared_from_this());
    backend::BackendUser::requestPasswordResetWithPhoneNumber(phone->text(), [weak](bool, fnd::MaybeError error) {
        if (error) {
            tq::entry::showAlert(std::string("验证码获取失败"), error->localizedDescription());
            return;
        }
        if (auto self = weak.lock()) self->doCodeLabelColdDownAction();
    });
}

void TQEntryResetPWDViewController::doCodeLabelColdDownAction() {
    coolDown_->start(shared_from_this(), codeCDLabel(), fetchCodeButton());
}

void TQEntryResetPWDViewController::doColdDown() { coolDown_->tick(); }

void TQEntryResetPWDViewController::doResetPasswordAction(const std::shared_ptr<ui::Button>&) {
    auto root = view();
    kinds::ProgressHud::show(root, true);
    std::weak_ptr<TQEntryResetPWDViewController> weak =
        std::static_pointer_cast<TQEntryResetPWDViewController>(shared_from_this());
    backend::BackendUser::resetPasswordWithSmsCode(codeTextField()->text(), passwordTextField()->text(),
                                                   [weak](bool, fnd::MaybeError error) {
        auto self = weak.lock();
        if (self) kinds::ProgressHud::hideAll(self->view(), true);
        if (error) {
            tq::entry::showAlert(std::string("重置密码失败"), error->localizedDescription());
            return;
        }
        if (self)
            if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
        tq::entry::showAlert(std::nullopt, "重置密码成功");
    });
}
