// The waiting spinner and the text toast over a view.
#include "app/service/TQShareFunction.h"

#include "platform/kinds/hud/ProgressHud.h"

namespace {
// This margin and the display time below apply to showHUDText alone.
constexpr double kToastMargin = 10;
constexpr double kToastSeconds = 2;
}  // namespace

// No display time is passed, so whoever shows the spinner has to call
// hiddenDefaultWaitingAnimation with the same view when the wait ends.
void TQShareFunction::showDefaultWaitingAnimation(const std::shared_ptr<ui::View>& view) {
    kinds::ProgressHud::show(view, true);
}

bool TQShareFunction::hiddenDefaultWaitingAnimation(const std::shared_ptr<ui::View>& view) {
    return kinds::ProgressHud::hide(view, true);
}

std::shared_ptr<kinds::ProgressHud> TQShareFunction::showHUDText(const std::string& text,
                                                                 const std::shared_ptr<ui::View>& view) {
    return kinds::ProgressHud::showText(view, text, kToastMargin, kToastSeconds);
}
