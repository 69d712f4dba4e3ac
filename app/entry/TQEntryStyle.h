#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shell/TQTextField.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/Label.h"

// The look the entry and settings forms share: accent colour, rounded buttons that grey out
// when disabled, form fields on a white row with a hairline under them.
namespace tq::entry {

ui::Color accentColor();
ui::Color formBackgroundColor();
// A filled button in the accent colour with white text (grey when disabled).
std::shared_ptr<ui::Button> filledButton(ui::Rect frame, const std::string& title);
// A plain text button in the accent colour.
std::shared_ptr<ui::Button> textButton(ui::Rect frame, const std::string& title);
// A white form row holding a required form field with the placeholder.
std::shared_ptr<TQTextField> formField(const std::shared_ptr<ui::View>& parent, ui::Rect frame,
                                       const std::string& placeholder);
// An alert with the single button "确定".
void showAlert(std::optional<std::string> title, const std::string& message);
std::shared_ptr<ui::Label> label(ui::Rect frame, const std::string& text, double size, ui::Color colour);

}  // namespace tq::entry
