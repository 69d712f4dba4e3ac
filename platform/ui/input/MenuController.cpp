/*
 * Shows a bar of titled buttons near a target rect and takes it down again. A caller sets the
 * items and target first, then makes the menu visible; showing builds the bar and adds it to the
 * target's window. Responder changes and touches elsewhere end in the same hiding path as an item
 * tap, so the will-hide and did-hide notifications go out for each of them. The existence of the
 * bar view is itself the visible state.
 */
#include "platform/ui/input/MenuController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/view/Window.h"

namespace ui {

std::shared_ptr<MenuController> MenuController::sharedMenuController() {
    return fnd::Singletons::shared<MenuController>();
}

MenuController::~MenuController() {
    // The window also holds the bar as a subview, so dropping our pointer alone would leave it on
    // screen.
    if (menuView_) menuView_->removeFromSuperview();
}

void MenuController::setTargetRect(Rect rect, const std::shared_ptr<View>& view) {
    targetRect_ = rect;
    targetView_ = view;
}

void MenuController::setMenuVisible(bool visible, bool) {
    // Asking for the current state does nothing, so notifications are not repeated and a visible
    // bar is not rebuilt for new items.
    if (visible == isMenuVisible()) return;
    if (visible) show();
    else hide();
}

void MenuController::show() {
    auto target = targetView_.lock();
    if (!target || !target->window() || items_.empty() || !Responder::currentFirstResponder()) return;
    auto center = fnd::NotificationCenter::defaultCenter();
    center->post(kWillShowMenuNotification);
    // Remembered weakly, for firstResponderDidChange to compare against later.
    responder_ = Responder::currentFirstResponder();
    auto window = target->window();
    Rect inWindow = target->convertRectToView(targetRect_, nullptr);
    auto font = Font::systemFont(14);
    double width = 0;
    std::vector<double> widths;
    for (auto& item : items_) {
        // Each button is its title's width plus 24, so titles of 30 and 40 points give 54 and 64,
        // a bar 118 wide.
        widths.push_back(textSize(item.title, font).width + 24);
        width += widths.back();
    }
    menuView_ = std::make_shared<View>(frameOver(inWindow, width, window->bounds().width()));
    const double h = menuView_->frame().height();
    menuView_->setBackgroundColor(Color::white(0.1, 0.9));
    menuView_->layer().setCornerRadius(6);
    double bx = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto b = std::make_shared<Button>(Rect(bx, 0, widths[i], h));
        b->setTitle(items_[i].title);
        b->setTitleFont(font);
        // The action captures the title, not the item, so a tap looks it up among the items set at
        // that moment; with duplicate titles the first one runs.
        std::string title = items_[i].title;
        b->addAction("menuItem", [title](const ControlPtr&) { sharedMenuController()->tapItemWithTitle(title); },
                     ControlEvent::TouchUpInside);
        menuView_->addSubview(b);
        bx += widths[i];
    }
    window->addSubview(menuView_);
    center->post(kDidShowMenuNotification);
}

Rect MenuController::frameOver(Rect target, double width, double windowWidth) {
    const double h = kMenuHeight;
    // Centred on the target but kept 4 points from the window's edges: with a bar 120 wide, a
    // target centred at 20 gives -40, moved to 4. The inner max keeps the upper bound from falling
    // below the lower one when the bar is wider than the window, which std::clamp does not allow.
    double x = std::clamp(target.midX() - width / 2, 4.0, std::max(4.0, windowWidth - width - 4));
    // A target top at 100 puts the bar at 100 - 36 - 6 = 58; a top at 50 would give 8, under the
    // limit of 20, so the bar goes 6 below the target instead.
    double y = target.minY() - h - 6 >= 20 ? target.minY() - h - 6 : target.maxY() + 6;
    return Rect(x, y, width, h);
}

void MenuController::update() {
    auto target = targetView_.lock();
    auto window = target ? target->window() : nullptr;
    if (!menuView_ || !window) return;
    Rect inWindow = target->convertRectToView(targetRect_, nullptr);
    // Only the position is worked out again; the width stays as it was when the bar was built.
    menuView_->setFrame(frameOver(inWindow, menuView_->frame().width(), window->bounds().width()));
}

void MenuController::hide() {
    auto center = fnd::NotificationCenter::defaultCenter();
    center->post(kWillHideMenuNotification);
    if (menuView_) menuView_->removeFromSuperview();
    // The menu still counts as visible while will-hide is posted, and as hidden by the time
    // did-hide is.
    menuView_.reset();
    responder_.reset();
    center->post(kDidHideMenuNotification);
}

void MenuController::firstResponderDidChange() {
    // Checked first so that a responder change does not create the menu just to find it hidden.
    if (!fnd::Singletons::exists<MenuController>()) return;
    auto menu = sharedMenuController();
    if (!menu->isMenuVisible()) return;
    auto owner = menu->responder_.lock();
    // An expired owner hides the menu too, since the responder it belonged to is gone.
    if (!owner || owner != Responder::currentFirstResponder()) menu->hide();
}

void MenuController::touchBeganInWindow(const View& window, Point point) {
    if (!fnd::Singletons::exists<MenuController>()) return;
    auto menu = sharedMenuController();
    if (!menu->isMenuVisible()) return;
    const auto& bar = menu->menuView_;
    // The bar is a direct subview of its window, so its frame and the point share coordinates once
    // the windows match.
    if (bar->window().get() == &window && bar->frame().contains(point)) return;
    menu->hide();
}

bool MenuController::tapItemWithTitle(const std::string& title) {
    if (!isMenuVisible()) return false;
    for (auto& item : items_)
        if (item.title == title) {
            // Copied before hiding, because observers of the hide notifications may replace the
            // items. Hiding comes first so that the action can show a menu again.
            auto action = item.action;
            hide();
            if (action) action();
            return true;
        }
    return false;
}

}  // namespace ui
