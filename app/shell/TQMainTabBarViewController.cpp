/*
 * Assembles the main tab bar and reacts to what happens on it and to notifications from elsewhere.
 * make joins controller, bar and tabs; viewDidLoad then decorates the bar, and the first
 * viewWillAppear registers the observers. From there, touches on the compose button open a popup,
 * a double tap on the first tab posts a refresh notification, and progress and channel
 * notifications drive the progress bar and banners. Callbacks hold the controller weakly, so none
 * of them keeps it alive.
 */
#include "app/shell/TQMainTabBarViewController.h"

#include <cmath>

#include "app/service/TQShareParam.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/touch/TapGestureRecognizer.h"

namespace {

const ui::Color kAccent = ui::Color::rgb(35, 203, 54);

struct TabImages {
    const char* normal;
    const char* selected;
};
// Matched to the tabs by index, so the rows must stay in the order in which the tabs are passed to
// make.
constexpr TabImages kTabImages[] = {{"tab_icon_dynamic_default", "tab_icon_dynamic_selected"},
                                    {"tab_icon_channel_default", "tab_icon_channel_selected"},
                                    {"tab_icon_chat_default", "tab_icon_chat_selected"},
                                    {"tab_icon_mine_default", "tab_icon_mine_selected"}};

// A product rounded up to a whole point as single precision does it.
double ceilPoint(double value) { return std::ceil(static_cast<float>(value)); }

}  // namespace

std::shared_ptr<TQMainTabBarViewController> TQMainTabBarViewController::make(
    std::vector<std::shared_ptr<ui::ViewController>> tabs) {
    auto controller = std::make_shared<TQMainTabBarViewController>();
    auto bar = std::make_shared<TQMainTabBar>();
    controller->setTabBar(bar);
    // This reference is weak and does not keep the bar alive, which is why viewDidLoad checks it
    // before use.
    controller->mainTabBar_ = bar;
    controller->setViewControllers(std::move(tabs));
    return controller;
}

TQMainTabBarViewController::~TQMainTabBarViewController() {
    // The observers were registered with this pointer as their key, so one call removes them
    // together.
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

void TQMainTabBarViewController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    auto bar = mainTabBar();
    // Without a main bar nothing is decorated: there is then no progress view, compose button or
    // dot, and code using those members has to allow for null.
    if (!bar) return;
    TQShareParam::shareInstance()->setMainTbaBar(bar);

    bar->setTintColor(kAccent);
    bar->setSelectedTint(kAccent);

    const double width = bar->bounds().width();
    progressView_ = std::make_shared<kinds::IndeterminateProgressBar>(ui::Rect(0, 0, width, 2));
    progressView_->setProgressTintColor(bar->tintColor());
    progressView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    progressView_->setUserInteractionEnabled(false);
    bar->addSubview(progressView_);

    // The bar's picture reaches 15 points above it, behind the raised compose button.
    auto background = std::make_shared<ui::ImageView>(ui::Rect(0, -15, view()->bounds().width(), 64));
    background->setBackgroundColor(ui::Color::clear());
    background->setImage(ui::Image::named("tab_bg"));
    // Index 0 puts the picture behind everything already on the bar, the progress bar included.
    bar->insertSubview(background, 0);

    const auto& tabs = viewControllers();
    // Bounded by both lengths, so fewer or more than four tabs do not read past either list.
    for (size_t i = 0; i < tabs.size() && i < std::size(kTabImages); ++i) {
        auto& item = tabs[i]->tabBarItem();
        item->setImage(ui::Image::named(kTabImages[i].normal));
        item->setSelectedImage(ui::Image::named(kTabImages[i].selected));
    }

    // Only the first control, the activity tab's button, gets the double tap. This runs before
    // addButton() so that the compose button is not yet there to be picked.
    for (const auto& sub : bar->subviews())
        if (sub->isControl()) {
            addGestureReconiger(sub);
            break;
        }

    addButton();

    auto user = backend::BackendUser::currentUser();
    // No signed-in user counts as not verified. The check runs once, as the view loads; later
    // changes reach the dot through dotImageView().
    if (!user || !user->mobilePhoneVerified()) {
        const ui::Size size = bar->bounds().size;
        // On a bar of 375 by 49, 352.5 and 9.8 round up to x 353 and y 10. Narrowing to float
        // first drops tiny excesses: 10.000000000000002 becomes 10, where a ceiling taken in
        // double would give 11.
        dotImageView_ = std::make_shared<ui::ImageView>(
            ui::Rect(ceilPoint(0.94 * size.width), ceilPoint(0.2 * size.height), 8, 8));
        dotImageView_->setImage(ui::Image::named("mine_remind_sign"));
        dotImageView_->setBackgroundColor(ui::Color::clear());
        bar->addSubview(dotImageView_);
    }
}

const std::shared_ptr<ui::Button>& TQMainTabBarViewController::addButton() {
    // Later calls return the same button, so calling this again does not put a second one on the
    // bar.
    if (addButton_) return addButton_;
    addButton_ = std::make_shared<ui::Button>();
    addButton_->setBackgroundImage(ui::Image::named("tab_icon_edit"));
    addButton_->setShowsTouchWhenHighlighted(false);
    addButton_->setAdjustsImageWhenHighlighted(false);
    // The controller owns the button and the button owns this action; a strong reference here
    // would close a cycle and neither would be freed.
    std::weak_ptr<TQMainTabBarViewController> weak =
        std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this());
    addButton_->addAction("addActivity", [weak](const ui::ControlPtr&) {
        if (auto self = weak.lock()) self->addActivity();
    }, ui::ControlEvent::TouchDown);
    // Above the tab buttons, below the progress bar and the red dot.
    auto bar = tabBar();
    const auto& buttons = bar->buttons();
    // Inserting above the last tab button needs that button to be a direct child of this bar;
    // otherwise the compose button simply goes on top.
    if (!buttons.empty() && buttons.back()->superview() == bar) bar->insertSubviewAbove(addButton_, buttons.back());
    else bar->addSubview(addButton_);
    // The button has been given no frame yet. The layout pass asked for here is where TQMainTabBar
    // gives it its size and centre.
    bar->setNeedsLayout();
    return addButton_;
}

void TQMainTabBarViewController::addActivity() {
    // Each touch makes a new popup, which replaces the one held before. The delegate is set before
    // presenting, so it is in place for whatever the popup reports.
    activityPopupView_ = TQPopupView::make(TQPopupView::kActivityCategory);
    activityPopupView_->setDelegate(std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this()));
    activityPopupView_->presentPopupViewAnimation(true);
}

void TQMainTabBarViewController::addGestureReconiger(const std::shared_ptr<ui::View>& view) {
    std::weak_ptr<TQMainTabBarViewController> weak =
        std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this());
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->doubleClickToRefresh();
    });
    tap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(tap);
}

void TQMainTabBarViewController::doubleClickToRefresh() {
    // The notification goes out before the switch to tab 0, and does so even when that tab is
    // already selected.
    fnd::NotificationCenter::defaultCenter()->post(kDoubleClickNotification);
    setSelectedIndex(0);
}

void TQMainTabBarViewController::viewWillAppear(bool animated) {
    ui::TabBarController::viewWillAppear(animated);
    // A view can appear many times. Registering again would run each handler twice per
    // notification, giving for example two banners for one channel.
    if (!observing_) registerObservers();
}

void TQMainTabBarViewController::registerObservers() {
    observing_ = true;
    std::weak_ptr<TQMainTabBarViewController> weak =
        std::static_pointer_cast<TQMainTabBarViewController>(shared_from_this());
    auto center = fnd::NotificationCenter::defaultCenter();
    // The helper captures by reference because it is used only within this function; the observer
    // block outlives it and so copies the weak pointer and the handler.
    auto on = [&](const char* name, void (TQMainTabBarViewController::*handler)()) {
        center->addObserver(this, name, [weak, handler](const fnd::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        });
    };
    on(kProgressAnimationNotification, &TQMainTabBarViewController::progressAnimation);
    on(kProgressStopNotification, &TQMainTabBarViewController::progressStop);
    on(kChannelCreateIngNotification, &TQMainTabBarViewController::createChannelIngAnimation);
    on(kChannelCreateSuccessNotification, &TQMainTabBarViewController::createChannelSuccessAnimation);
    on(kChannelCreateFailureNotification, &TQMainTabBarViewController::createChannelFailureAnimation);
}

void TQMainTabBarViewController::progressAnimation() {
    // The progress view is made in viewDidLoad, so a notification arriving without one is ignored.
    if (progressView_) progressView_->startAnimating();
}

void TQMainTabBarViewController::progressStop() {
    if (progressView_) progressView_->stopAnimating();
}

// The three channel handlers differ only in title, text and style: "CHANNEL_CREATE_ING" ends here
// and shows "NOTICE" with the creating text.
void TQMainTabBarViewController::createChannelIngAnimation() {
    showNotificationViewWithTitle(kNoticeTitle, kChannelCreatingText, kinds::BannerNotification::Notice);
}

void TQMainTabBarViewController::createChannelSuccessAnimation() {
    showNotificationViewWithTitle(kSuccessTitle, kChannelCreatedText, kinds::BannerNotification::Success);
}

void TQMainTabBarViewController::createChannelFailureAnimation() {
    showNotificationViewWithTitle(kFailureTitle, kChannelCreateFailedText, kinds::BannerNotification::Failure);
}
