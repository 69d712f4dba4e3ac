/*
 * Gives screens short calls for alerts, progress display and queue work. Errors run through
 * alertError, which turns them into text and shows them with alert; filterError is its negation,
 * so a caller can carry on when it gets true. The progress overlay and toast belong to the
 * screen's own view, while the network flag belongs to the shared application.
 */
#include "app/shell/TQBaseVC.h"

#include <cstdint>

#include "app/shell/TQErrorText.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Application.h"

void TQBaseVC::alert(const std::string& message) {
    auto view = std::make_shared<ui::AlertView>(std::nullopt, message, std::weak_ptr<ui::AlertViewDelegate>{},
                                                std::string("确定"));
    view->show();
}

bool TQBaseVC::alertError(const fnd::MaybeError& error) {
    if (!error) return false;
    alert(tq::errorText(*error));
    return true;
}

bool TQBaseVC::filterError(const fnd::MaybeError& error) { return !alertError(error); }

// Calls are not counted here, and every screen switches the same application-wide flag.
void TQBaseVC::showNetworkIndicator() { ui::Application::shared()->setNetworkActivityIndicatorVisible(true); }

void TQBaseVC::hideNetworkIndicator() { ui::Application::shared()->setNetworkActivityIndicatorVisible(false); }

void TQBaseVC::showProgress() { kinds::ProgressHud::show(view(), true); }

void TQBaseVC::hideProgress() { kinds::ProgressHud::hide(view(), true); }

void TQBaseVC::showHUDText(const std::string& text) { kinds::ProgressHud::showText(view(), text, 10, 2); }

void TQBaseVC::runInMainQueue(std::function<void()> block) { fnd::DispatchQueue::main()->async(std::move(block)); }

void TQBaseVC::runInGlobalQueue(std::function<void()> block) {
    fnd::DispatchQueue::global()->async(std::move(block));
}

double TQBaseVC::delayForSecs(float seconds) {
    float nanos = seconds * 1e9f;
    // Written as a negated comparison so that NaN, like zero and negative values, gives no delay.
    if (!(nanos > 0)) return 0;
    // The cast drops any fraction of a nanosecond: 1.5e-9f seconds becomes 1 nanosecond. An
    // ordinary 0.1f rounds to 100000000 nanoseconds and comes back as 0.1.
    return static_cast<double>(static_cast<int64_t>(nanos)) / 1e9;
}

void TQBaseVC::runAfterSecs(float seconds, std::function<void()> block) {
    fnd::DispatchQueue::main()->asyncAfter(delayForSecs(seconds), std::move(block));
}
