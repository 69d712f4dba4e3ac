/*
 * Builds the phone and password form and signs the user in. The login button starts disabled and
 * follows the validity of the two fields, whose changes arrive through textFieldDidChangeState. A
 * press runs the log-in in one pass: the backend call, a message on failure, and on success the
 * password kept, the skill property made or read, a toast and a delayed switch to the main screen.
 * loadView has to run first, since viewDidLoad uses the controls it stored.
 */
#include "app/shell/TQErrorText.h"
#include "app/entry/TQEntryLoginViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQSkillPropertyLoad.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/TQAccountPassword.h"
#include "app/shell/TQBaseVC.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/hud/ProgressHud.h"

void TQEntryLoginViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("手机号登录");
    const double w = root->bounds().width();
    auto phone = tq::entry::formField(root, ui::Rect(0, 84, w, 44), "手机号");
    phone->setKeyboardType(ui::KeyboardType::NumberPad);
    auto password = tq::entry::formField(root, ui::Rect(0, 129, w, 44), "密码");
    password->setSecureTextEntry(true);
    auto login = tq::entry::filledButton(ui::Rect(20, 196, w - 40, 46), "登录");
    login->setEnabled(false);
    root->addSubview(login);
    auto reset = tq::entry::textButton(ui::Rect(20, 254, 100, 30), "忘记密码");
    reset->setTitleFont(ui::Font::systemFont(14));
    root->addSubview(reset);
    auto help = tq::entry::textButton(ui::Rect(w - 120, 254, 100, 30), "登录遇到问题");
    help->setTitleFont(ui::Font::systemFont(14));
    root->addSubview(help);
    // These members are weak, so the accessors return null once the view tree has let the controls
    // go.
    mobilephoneTextField_ = phone;
    passwordTextField_ = password;
    loginButton_ = login;
    resetButton_ = reset;
    helpButton_ = help;
}

void TQEntryLoginViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQEntryLoginViewController>(shared_from_this());
    for (auto field : {mobilephoneTextField(), passwordTextField()}) {
        field->setKJDelegate(std::static_pointer_cast<KJTextFieldDelegate>(self));
        field->setRequired(true);
    }
    loginButton()->addTarget(self, &TQEntryLoginViewController::loginAction, ui::ControlEvent::TouchUpInside);
    // The buttons keep their actions and the controller keeps the buttons through its view, so a
    // strong pointer in the actions would close a cycle.
    std::weak_ptr<TQEntryLoginViewController> weak = self;
    resetButton()->addAction("showResetPassword", [weak](const ui::ControlPtr&) {
        if (auto s = weak.lock()) s->performSegueWithIdentifier(kResetSegue);
    }, ui::ControlEvent::TouchUpInside);
    helpButton()->addAction("showLoginHelp", [weak](const ui::ControlPtr&) {
        if (auto s = weak.lock()) s->performSegueWithIdentifier(kHelpSegue);
    }, ui::ControlEvent::TouchUpInside);
    addUnwindAction("unwindToLoginViwe:");
}

void TQEntryLoginViewController::textFieldDidChangeState() {
    loginButton()->setEnabled(mobilephoneTextField()->isValid() && passwordTextField()->isValid());
}

std::shared_ptr<TQSkillProperty> TQEntryLoginViewController::newSkillProperty() {
    return TQShareFunction::newSkillProperty();
}

void TQEntryLoginViewController::loginAction(const std::shared_ptr<ui::Button>&) {
    auto phone = mobilephoneTextField();
    auto password = passwordTextField();
    phone->resignFirstResponder();
    password->resignFirstResponder();
    auto root = view();
    kinds::ProgressHud::show(root, true);

    auto login = backend::BackendUser::logInWithMobilePhoneNumber(phone->text(), password->text());
    // An answer with neither an error nor a user counts as a failure as well, with the internal
    // code and a general text.
    if (login.error || !login.value) {
        kinds::ProgressHud::hideAll(root, true);
        int64_t code = login.error ? login.error->code : backend::errc::kInternal;
        std::string toast = login.error ? tq::errorText(*login.error) : std::string("登录失败");
        // These two codes replace the text from errorText with a more exact one.
        if (code == backend::errc::kUserMobilePhoneNotFound) toast = "手机号未注册";
        else if (code == backend::errc::kUsernamePasswordMismatch) toast = "密码错误";
        // Anything else (a network failure included) is said too, or the button looks dead.
        tq::entry::showToastBelow(toast, root, helpButton());
        return;
    }

    auto user = login.value;
    // A keychain failure is only logged: the user is signed in by now, so the log-in goes on.
    if (!TQAccountPassword::setPassword(user->username(), password->text()))
        fnd::Log::line("login: the keychain did not keep the account password");
    TQCustomUser fields(user);
    // An account without a skill property gets a new one here. If saving the user then fails, that
    // is logged and the log-in still goes on.
    if (!fields.skillProperty()) {
        fields.setSkillProperty(newSkillProperty());
        if (user->save().error) fnd::Log::line("login: the user with a new skill property was not saved");
    } else {
        // The log-in brings the record as a bare pointer: read it, or the own profile has no
        // title or headwear until the next start.
        TQSkillPropertyLoad::forSignedInUser(user);
    }
    kinds::ProgressHud::hideAll(root, true);
    tq::entry::showToastBelow("登录成功", root, helpButton());
    std::weak_ptr<TQEntryLoginViewController> weak = std::static_pointer_cast<TQEntryLoginViewController>(shared_from_this());
    // Leaves the toast a second to be read. The weak pointer does not keep the screen alive for
    // it, and if the screen is gone no switch takes place.
    TQBaseVC::runAfterSecs(static_cast<float>(kToMainDelay), [weak] {
        if (auto self = weak.lock()) self->toMain();
    });
}

void TQEntryLoginViewController::toMain() {
    if (auto app = AppDelegate::shared()) app->toMain();
}
