#include "app/settings/TQSettingPhoneViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/entry/TQPasswordRule.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/TQAccountPassword.h"
#include "app/shell/TQErrorText.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/hud/ProgressHud.h"

void TQSettingPhoneViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("绑定手机");
    const double w = root->bounds().width();
    auto form = tq::entry::smsCodeForm(root, "密码", "绑定");
    auto phone = form.phone, code = form.code, password = form.password;
    auto fetch = form.fetch, submit = form.submit;
    auto cd = form.coolDown;

    auto bound = std::make_shared<ui::View>(ui::Rect(0, 64, w, root->bounds().height() - 64));
    bound->setBackgroundColor(tq::entry::formBackgroundColor());
    bound->setHidden(true);
    auto boundLabel = tq::entry::label(ui::Rect(0, 60, w, 30), "", 17, ui::Color::darkGray());
    boundLabel->setTextAlignment(ui::TextAlignment::Center);
    bound->addSubview(boundLabel);
    root->addSubview(bound);

    phoneTextField_ = phone;
    codeTextField_ = code;
    passwordTextField_ = password;
    fetchCodeButton_ = fetch;
    codeCDLabel_ = cd;
    submitButton_ = submit;
    bindView_ = bound;
    bindPhoneLabel_ = boundLabel;
}

void TQSettingPhoneViewController::viewDidLoad() {
    if (hasBinded_) {
        bindViewInit();
        return;
    }
    auto self = std::static_pointer_cast<TQSettingPhoneViewController>(shared_from_this());
    for (auto field : {phoneTextField(), codeTextField(), passwordTextField()}) {
        field->setKJDelegate(std::static_pointer_cast<KJTextFieldDelegate>(self));
        field->setRequired(true);
    }
    fetchCodeButton()->addTarget(self, &TQSettingPhoneViewController::fetchCodeAction, ui::ControlEvent::TouchUpInside);
    submitButton()->addTarget(self, &TQSettingPhoneViewController::doBindPhoneAction, ui::ControlEvent::TouchUpInside);
}

void TQSettingPhoneViewController::viewWillAppear(bool) {
    auto user = backend::BackendUser::currentUser();
    if (!user || user->mobilePhoneNumber().empty() || !user->mobilePhoneVerified()) return;
    auto phone = phoneTextField();
    phone->setText(user->mobilePhoneNumber());
    phone->validate();
}

void TQSettingPhoneViewController::bindViewInit() {
    auto user = backend::BackendUser::currentUser();
    if (auto bound = bindView()) bound->setHidden(false);
    if (auto label = bindPhoneLabel()) label->setText("已绑定手机号：" + (user ? user->mobilePhoneNumber() : std::string()));
}

void TQSettingPhoneViewController::textFieldDidChangeState() {
    // A field that was never edited has not been validated yet; all three are required, so an
    // empty one is not valid whatever its last state says.
    auto valid = [](const auto& field) { return field->isValid() && !field->text().empty(); };
    submitButton()->setEnabled(valid(phoneTextField()) && valid(codeTextField()) && valid(passwordTextField()));
}

void TQSettingPhoneViewController::fetchCodeAction(const std::shared_ptr<ui::Button>&) {
    auto root = view();
    auto phone = phoneTextField();
    if (!phone->validate()) {
        tq::entry::showToastBelow("请输入手机号", root, submitButton());
        return;
    }
    std::string number = phone->text();
    if (number.size() != kPhoneLength) {
        tq::entry::showToastBelow("手机号码位数错误", root, submitButton());
        return;
    }
    auto user = backend::BackendUser::currentUser();
    if (!user) return;
    std::string old = user->mobilePhoneNumber();
    user->setMobilePhoneNumber(number);
    auto saved = user->save();
    if (saved.error) {
        // The local user goes back to what the backend holds, or every later save of the
        // user would carry the refused number and fail again.
        if (old.empty()) user->removeObjectForKey("mobilePhoneNumber");
        else user->setMobilePhoneNumber(old);
        if (saved.error->code == backend::errc::kMobilePhoneTaken) tq::entry::showToastBelow("手机号已被使用", root, submitButton());
        return;
    }
    std::weak_ptr<TQSettingPhoneViewController> weak =
        std::static_pointer_cast<TQSettingPhoneViewController>(shared_from_this());
    backend::BackendUser::requestMobilePhoneVerify(number, [weak](bool, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            tq::entry::showToastBelow(tq::errorText(*error), self->view(), self->submitButton());
            return;
        }
        self->doCodeLabelColdDownAction();
    });
}

void TQSettingPhoneViewController::doCodeLabelColdDownAction() {
    coolDown_->start(codeCDLabel(), fetchCodeButton());
}

void TQSettingPhoneViewController::doColdDown() { coolDown_->tick(); }

void TQSettingPhoneViewController::doBindPhoneAction(const std::shared_ptr<ui::Button>&) {
    // The password becomes the account's login password once the number is verified: a
    // too short one is refused before the code is spent on it.
    if (!tq::entry::isLongEnoughPassword(passwordTextField()->text())) {
        tq::entry::showToastBelow(tq::entry::kPasswordTooShortText, view(), submitButton());
        return;
    }
    kinds::ProgressHud::show(view(), true);
    std::weak_ptr<TQSettingPhoneViewController> weak =
        std::static_pointer_cast<TQSettingPhoneViewController>(shared_from_this());
    backend::BackendUser::verifyMobilePhone(codeTextField()->text(), [weak](bool, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        auto root = self->view();
        if (error) {
            kinds::ProgressHud::hideAll(root, true);
            tq::entry::showToastBelow("绑定失败", root, self->submitButton());
            return;
        }
        bool passwordSet = self->setAccountPassword();
        kinds::ProgressHud::hideAll(root, true);
        // The form is gone: its keyboard must not stay up over the bound view.
        root->endEditing(true);
        self->bindViewInit();
        TQShareFunction::showHUDText(passwordSet ? "绑定成功" : "绑定成功，但密码未能设置", root);
    });
}

bool TQSettingPhoneViewController::setAccountPassword() {
    // The number's login asks for this password: the account takes it, and the keychain item
    // follows so that the silent sign-in of this device keeps working.
    auto user = backend::BackendUser::currentUser();
    auto field = passwordTextField();
    if (!user || !field || field->text().empty()) return false;
    std::string password = field->text();
    std::string username = user->username();
    // Saved through a record of its own: a refused password never stays pending on the
    // current user, where every later save of the user would send it again.
    auto record = backend::BackendObject::withoutData("_User", user->objectId());
    record->set("password", fnd::Value(password));
    if (!record->save().ok()) {
        fnd::Log::line("phone binding: the account's password was not changed");
        return false;
    }
    if (!TQAccountPassword::setPassword(username, password))
        fnd::Log::line("phone binding: the keychain did not keep the account password");
    return true;
}
