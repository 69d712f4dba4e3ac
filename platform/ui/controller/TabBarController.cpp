/*
 * Keeps one child controller per tab and shows the selected child's view under the bar. A tap
 * reaches tapped, which asks the delegate and passes a new index to setSelectedIndex; that updates
 * the bar and lets showSelected swap the views and send the appearance callbacks. The list, the
 * index and the bar can be set before the view loads, and viewDidLoad then puts the bar and the
 * selected child in place. An index of -1 means that there are no tabs.
 */
#include "platform/ui/controller/TabBarController.h"

#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/NavigationController.h"

namespace ui {

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
    if (!bar_) setTabBar(std::make_shared<TabBar>());
    return bar_;
}

void TabBarController::setTabBar(std::shared_ptr<TabBar> bar) {
    if (bar_ && isViewLoaded()) bar_->removeFromSuperview();
    bar_ = std::move(bar);
    if (!bar_) return;
    Size screen = Screen::mainScreen()->size();
    bar_->setFrame(Rect(0, screen.height - TabBar::kHeight, screen.width, TabBar::kHeight));
    // The controller owns the bar and the bar owns this closure, so a strong pointer here would
    // keep both alive for good.
    std::weak_ptr<TabBarController> weak = std::static_pointer_cast<TabBarController>(shared_from_this());
    bar_->setOnTap([weak](long index) {
        if (auto c = weak.lock()) c->tapped(index);
    });
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& t : tabs_) items.push_back(t->tabBarItem());
    bar_->setItems(items);
    bar_->setSelectedIndex(selected_);
    if (isViewLoaded()) view_->addSubview(bar_);
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen()->bounds());
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

void TabBarController::viewDidLoad() {
    auto bar = tabBar();
    Rect b = view_->bounds();
    bar->setFrame(Rect(0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight));
    // The bar goes in before showSelected, which inserts the child's view below it.
    view_->addSubview(bar);
    showSelected(nullptr);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    auto old = selectedViewController();
    for (auto& t : tabs_)
        if (std::find(controllers.begin(), controllers.end(), t) == controllers.end()) {
            if (t->isViewLoaded()) t->view_->removeFromSuperview();
            t->removeFromParentViewController();
        }
    tabs_ = std::move(controllers);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& t : tabs_) {
        // A tab kept from the old list already has this parent, and addChildViewController returns
        // early for it.
        addChildViewController(t);
        items.push_back(t->tabBarItem());
    }
    // An index still in range is kept even if another controller now sits there: going from two
    // tabs to three with 1 selected shows the new tab 1. The first non-empty list turns -1 into 0.
    if (tabs_.empty()) selected_ = -1;
    else if (selected_ < 0 || selected_ >= static_cast<long>(tabs_.size())) selected_ = 0;
    tabBar()->setItems(items);
    bar_->setSelectedIndex(selected_);
    if (isViewLoaded()) showSelected(old);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < static_cast<long>(tabs_.size()) ? tabs_[selected_] : nullptr;
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
    auto it = std::find(tabs_.begin(), tabs_.end(), controller);
    if (it != tabs_.end()) setSelectedIndex(it - tabs_.begin());
}

void TabBarController::setSelectedIndex(long index) {
    if (index < 0 || index >= static_cast<long>(tabs_.size()) || index == selected_) return;
    auto old = selectedViewController();
    selected_ = index;
    tabBar()->setSelectedIndex(index);
    if (isViewLoaded()) showSelected(old);
}

void TabBarController::tapped(long index) {
    if (index < 0 || index >= static_cast<long>(tabs_.size())) return;
    auto target = tabs_[index];
    auto d = delegate();
    if (d && !d->shouldSelectViewController(*this, target)) return;
    if (index == selected_) {
        // A second tap on the tab of a navigation stack goes back to its root.
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(target)) nav->popToRootViewControllerAnimated(true);
    } else {
        setSelectedIndex(index);
    }
    // Sent for a repeated tap on the selected tab too.
    if (d) d->didSelectViewController(*this, target);
}

// The order matters: the old child hears will-disappear before its view is taken out here, the new
// one hears will-appear once its view is in, and both did-callbacks follow the swap. Off screen
// nothing is sent, since childrenForAppearance brings in the selected child when this controller
// itself appears.
void TabBarController::showSelected(const std::shared_ptr<ViewController>& from) {
    auto to = selectedViewController();
    bool onScreen = appearance() == Appearance::Appeared;
    if (from && from != to) {
        if (onScreen) from->beginAppearanceTransition(false, false);
        if (from->isViewLoaded()) from->view_->removeFromSuperview();
    }
    if (to) {
        auto v = to->view();
        v->setFrame(view_->bounds());
        v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        if (v->superview() != view_) view_->insertSubviewBelow(v, tabBar());
        if (onScreen && from != to) to->beginAppearanceTransition(true, false);
    }
    if (onScreen && from && from != to) from->endAppearanceTransition();
    if (onScreen && to && from != to) to->endAppearanceTransition();
    updateTabBarVisibility();
}

void TabBarController::updateTabBarVisibility() {
    if (!bar_) return;
    bool hide = false;
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController())) {
        // One asking controller above the root is enough: in a stack of A, B, C where B asks, the
        // bar stays hidden under C too, and a call after a pop to A shows it.
        for (auto& c : nav->viewControllers())
            if (c->hidesBottomBarWhenPushed() && c != nav->viewControllers().front()) hide = true;
    }
    bar_->setHidden(hide);
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
    if (auto s = selectedViewController()) return {s};
    return {};
}

}  // namespace ui
