/*
 * Draws the entry screen and, on a tap of its one button, creates an account and moves on to the
 * main screen. quickStart gathers the device identifier and a random password, fills in the
 * profile, stores the password and signs up; an error on the way returns early and keeps the user
 * here.
 */
#include "app/shell/provisional/ProvisionalEntryViewController.h"

#include "app/model/TQCustomUser.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Crypto.h"
#include "platform/ui/widgets/Label.h"

namespace {

// Sixteen random bytes become 32 hex digits, high half first: 0xAF gives "af". If no random bytes
// can be had the result is empty, and quickStart stops instead of using a weaker password.
std::optional<std::string> randomPassword() {
    auto bytes = fnd::crypto::randomBytes(16);
    if (!bytes) return std::nullopt;
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : *bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

fnd::Error quickStartError(const std::string& text) { return fnd::Error(1, "TQEntry", text); }

}  // namespace

void ProvisionalEntryViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(ui::Color::rgb(35, 203, 54));
    double w = root->bounds().width();
    double h = root->bounds().height();
    auto title = std::make_shared<ui::Label>(ui::Rect(0, h * 0.3, w, 40));
    title->setText("匿名卡片");
    title->setFont(ui::Font::boldSystemFont(30));
    title->setTextColor(ui::Color::whiteColor());
    title->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(title);

    // Laid out from the bottom edge, with 40 points free on each side; the corner radius of 22 is
    // half the height of 44 and rounds the ends fully.
    button_ = std::make_shared<ui::Button>(ui::Rect(40, h - 140, w - 80, 44));
    button_->setTitle(std::string(kQuickStartTitle));
    button_->setTitleColor(ui::Color::rgb(35, 203, 54));
    button_->setBackgroundColor(ui::Color::whiteColor());
    button_->layer().setCornerRadius(22);
    button_->addTarget(std::static_pointer_cast<ProvisionalEntryViewController>(shared_from_this()),
                       &ProvisionalEntryViewController::quickStartTapped, ui::ControlEvent::TouchUpInside);
    root->addSubview(button_);
}

void ProvisionalEntryViewController::quickStartTapped() {
    // The main screen opens only once quickStart's result has passed filterError.
    if (!filterError(quickStart())) return;
    if (auto app = AppDelegate::shared()) app->toMain();
}

fnd::MaybeError ProvisionalEntryViewController::quickStart() {
    auto identifier = TQDeviceIdentifier::value();
    auto password = randomPassword();
    // Checked before the user object is touched, so a failure here leaves it unchanged.
    if (!identifier || !password) return quickStartError("无法生成账号");
    auto user = backend::BackendUser::user();
    user->setUsername(*identifier);
    user->setPassword(*password);
    TQCustomUser fields(user);
    // A missing random name does not stop the sign-up; a fixed nickname takes its place.
    fields.setNickname(TQShareFunction::randomName().value_or("匿名用户"));
    fields.setGender(0);
    fields.setCardNo(1);
    fields.setCardNumber(TQShareFunction::getRandomCardNumber());
    // The password is stored before the sign-up, so an account never exists without it.
    if (!TQAccountPassword::setPassword(*password)) return quickStartError("无法保存密码");
    auto result = user->signUp();
    if (result.error) return result.error;
    // Set only after the sign-up has succeeded, so it needs a save of its own. That save runs in
    // the background and quickStart reports success without waiting for it.
    fields.setSkillProperty(TQShareFunction::newSkillProperty());
    user->saveInBackground();
    return std::nullopt;
}
