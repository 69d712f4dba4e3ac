#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shell/TQTextField.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/Label.h"

// The look the entry and settings forms share: accent colour, rounded buttons that grey out
// when disabled, form fields on a white row with a hairline under them.
namespace tq::entry {

ui::Color accentColor();
// The green arrow with a green "返回" that leads back through every screen of the entry flow.
inline constexpr const char* kBackImage = "navi_icon_back_green";
ui::BarButtonItemPtr backBarButtonItem();
ui::Color formBackgroundColor();
// A filled button in the accent colour with white text (grey when disabled).
std::shared_ptr<ui::Button> filledButton(ui::Rect frame, const std::string& title);
// A plain text button in the accent colour.
std::shared_ptr<ui::Button> textButton(ui::Rect frame, const std::string& title);
// A white form row holding a required form field with the placeholder.
std::shared_ptr<TQTextField> formField(const std::shared_ptr<ui::View>& parent, ui::Rect frame,
                                       const std::string& placeholder);
// A toast on `root` just under `control` (the form's last control): in the middle of the
// screen it would cover the controls of the form. The keyboard goes down first, since with
// it up the form leaves no room for the toast.
void showToastBelow(const std::string& text, const std::shared_ptr<ui::View>& root,
                    const std::shared_ptr<ui::View>& control);
// An alert with the single button "确定".
void showAlert(std::optional<std::string> title, const std::string& message);
std::shared_ptr<ui::Label> label(ui::Rect frame, const std::string& text, double size, ui::Color colour);

// The SMS-code form of the reset and binding screens: number, code with its fetch button and
// the cool-down label over it, a secure password field, and the disabled submit button.
struct SmsCodeForm {
    std::shared_ptr<TQTextField> phone, code, password;
    std::shared_ptr<ui::Button> fetch, submit;
    std::shared_ptr<ui::Label> coolDown;
};
SmsCodeForm smsCodeForm(const std::shared_ptr<ui::View>& root, const std::string& passwordPlaceholder,
                        const std::string& submitTitle);

}  // namespace tq::entry
