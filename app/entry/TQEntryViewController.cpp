/*
 * Draws the entry menu and leads from it to the quick start or the login. loadView builds the
 * views and keeps weak references to the two buttons, which the root view owns; viewDidLoad
 * connects their taps. The navigation bar is hidden each time the menu is about to appear, and
 * both actions show it again before they perform their segue.
 */
#include "app/entry/TQEntryViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/widgets/ImageView.h"

void TQEntryViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::accentColor());
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    // Starting at w / 2 - 60 centres the 120 wide logo. Logo, title and slogan all hang from h *
    // 0.16 and so move together: with h = 500 they start at 80, 230 and 272.
    auto logo = std::make_shared<ui::ImageView>(ui::Rect(w / 2 - 60, h * 0.16, 120, 132));
    logo->setImage(ui::Image::named("card_back"));
    logo->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(logo);
    auto title = tq::entry::label(ui::Rect(0, h * 0.16 + 150, w, 40), "匿名卡片", 30, ui::Color::whiteColor());
    title->setFont(ui::Font::boldSystemFont(30));
    title->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(title);
    auto slogan = tq::entry::label(ui::Rect(0, h * 0.16 + 192, w, 24), "抽一张卡，做一个不一样的自己", 15,
                                   ui::Color::white(0.9));
    slogan->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(slogan);

    // The buttons are placed from the bottom edge: this one ends at h - 104 and the next starts at
    // h - 92, a gap of 12. The radius of 23 is half the height of 46, which makes the ends
    // semicircles.
    auto quick = std::make_shared<ui::Button>(ui::Rect(40, h - 150, w - 80, 46));
    quick->setTitle(std::string("快速开始"));
    quick->setTitleFont(ui::Font::boldSystemFont(18));
    quick->setTitleColor(tq::entry::accentColor());
    quick->setBackgroundColor(ui::Color::whiteColor());
    quick->layer().setCornerRadius(23);
    root->addSubview(quick);
    auto login = std::make_shared<ui::Button>(ui::Rect(40, h - 92, w - 80, 46));
    login->setTitle(std::string("手机号登录"));
    login->setTitleFont(ui::Font::systemFont(17));
    login->setTitleColor(ui::Color::whiteColor());
    login->layer().setCornerRadius(23);
    login->layer().setBorderWidth(1);
    login->layer().setBorderColor(ui::Color::whiteColor());
    root->addSubview(login);
    quickLoginButton_ = quick;
    loginButton_ = login;
}

void TQEntryViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQEntryViewController>(shared_from_this());
    // The accessor locks a weak reference and gives null if the button is gone, hence the check.
    if (auto quick = quickLoginButton()) quick->addTarget(self, &TQEntryViewController::quickStartAction, ui::ControlEvent::TouchUpInside);
    if (auto login = loginButton()) login->addTarget(self, &TQEntryViewController::loginAction, ui::ControlEvent::TouchUpInside);
    addUnwindAction("unwindToMainMenu:");
}

void TQEntryViewController::viewWillAppear(bool animated) {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, animated);
}

void TQEntryViewController::quickStartAction(const std::shared_ptr<ui::Button>&) {
    // Only logs: a signed-in user takes the same way to the quick start as anybody else.
    if (backend::BackendUser::currentUser()) fnd::Log::line("-------");
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    performSegueWithIdentifier(kQuickStartSegue);
}

void TQEntryViewController::loginAction(const std::shared_ptr<ui::Button>&) {
    // Undoes the hiding done in viewWillAppear, so that the pushed screen has its bar and a way
    // back.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    // The identifier is looked up in the storyboard, where registerEntryStoryboard ties it to the
    // login screen.
    performSegueWithIdentifier(kLoginSegue);
}
