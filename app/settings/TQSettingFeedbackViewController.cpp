/*
 * Shows a hint text and a log-out button, and ends the session when the button is tapped. loadView
 * creates the button and viewDidLoad attaches logoutAction to it, so they must run in that order.
 */
#include "app/settings/TQSettingFeedbackViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/service/TQInstallationOwner.h"
#include "app/service/chat/CDIM.h"
#include "app/shell/AppDelegate.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/ui/image/Image.h"

void TQSettingFeedbackViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("意见反馈");
    const double w = root->bounds().width();
    auto text = tq::entry::label(ui::Rect(20, 84, w - 40, 90),
                                 "有想法、遇到问题，或者想要新的卡片？在“消息”里给小助手留言，我们每条都会看。", 15,
                                 ui::Color::darkGray());
    text->setNumberOfLines(0);
    root->addSubview(text);
    // Placed from the bottom edge: in a view 568 high the button spans 478 to 524.
    auto logout = tq::entry::filledButton(ui::Rect(20, root->bounds().height() - 90, w - 40, 46), "退出登录");
    logout->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, ui::Color::rgb(230, 70, 60)));
    root->addSubview(logout);
    logoutButton_ = logout;
}

void TQSettingFeedbackViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQSettingFeedbackViewController>(shared_from_this());
    logoutButton()->addTarget(self, &TQSettingFeedbackViewController::logoutAction, ui::ControlEvent::TouchUpInside);
}

// The messaging client is closed and the installation released while the user is still signed in;
// logOut comes after both, and the entry screens last. Without an app delegate the user is still
// logged out, but no screen changes.
void TQSettingFeedbackViewController::logoutAction(const std::shared_ptr<ui::Button>&) {
    auto app = AppDelegate::shared();
    if (app && app->im()) app->im()->closeWithCallback({});
    TQReleaseInstallationOwner();
    backend::BackendUser::logOut();
    if (app) app->toLogin();
}
