/*
 * Keeps a stack of view controllers and shows the last one's view beneath a navigation bar. The
 * push, pop and replace calls edit the stack first and then pass the old and new top to one shared
 * transition step, which swaps the views, sends appearance calls and detaches removed controllers.
 * While the view is not loaded only the stack changes, and loading then installs the current top
 * view and fills the bar. The bar is made on first use, and its back action leads into the same
 * pop path.
 */
#include "platform/ui/controller/NavigationController.h"

#include <algorithm>

#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/view/Window.h"

namespace ui {

std::shared_ptr<NavigationController> NavigationController::withRoot(const std::shared_ptr<ViewController>& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) nav->setViewControllers({root}, false);
    return nav;
}

void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen()->bounds());
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

// The top view goes in at index 0, after the bar was added, so the bar stays above it. refreshBar
// comes last because pushes made before loading never reached the bar.
void NavigationController::viewDidLoad() {
    auto v = view();
    v->addSubview(navigationBar());
    if (auto top = topViewController()) {
        auto tv = top->view();
        tv->setFrame(contentFrame());
        v->insertSubview(tv, 0);
    }
    refreshBar();
}

// Needs the controller to be owned by a shared_ptr already, since shared_from_this is used here;
// withRoot meets that through make_shared.
const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    if (!bar_) {
        double status = Screen::mainScreen()->statusBarHeight();
        bar_ = std::make_shared<NavigationBar>(Rect(0, status, Screen::mainScreen()->size().width, NavigationBar::kHeight));
        // The bar's background covers the status bar strip above it too.
        bar_->setBackgroundExtension(status);
        bar_->setHidden(barHidden_);  // hidden before the bar was first asked for
        // The controller owns the bar and the bar owns this callback, so a strong capture would be
        // a cycle that keeps both alive.
        std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
        bar_->setOnBack([weak] {
            if (auto nav = weak.lock()) nav->popViewControllerAnimated(true);
        });
    }
    return bar_;
}

// Does not create the bar: the flag is stored either way, and navigationBar() applies it when the
// bar is made later.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (bar_) bar_->setHidden(hidden);
}

Rect NavigationController::contentFrame() const {
    return isViewLoaded() ? view_->bounds() : Screen::mainScreen()->bounds();
}

// A controller presented by this one wins over one presented by the top controller; the plain top
// comes last and is null for an empty stack.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (auto p = presentedViewController()) return p;
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
    if (auto top = topViewController()) return {top};
    return {};
}

void NavigationController::refreshBar() {
    if (!bar_ || stack_.empty()) return;
    // The controller below the top names the way back to it: its own back item, or the default.
    BarButtonItemPtr back;
    if (stack_.size() > 1) {
        // With the stack [A, B, C] the top is C and the back button is taken from B's item. A lone
        // root passes a null back item, which means no back button.
        auto& prev = stack_[stack_.size() - 2];
        back = prev->navigationItem()->backBarButtonItem();
        if (!back) back = BarButtonItem::withTitle(NavigationItem::kDefaultBackTitle);
    }
    bar_->showItem(stack_.back()->navigationItem(), back);
    if (auto tab = tabBarController()) tab->updateTabBarVisibility();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // A controller already on the stack is ignored, so a push cannot put the same one there twice.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    auto from = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    transition(from, controller, animated, true, {});
}

// The root is never popped: fewer than two controllers gives null. Otherwise exactly one is
// removed, so the front of the result is the old top.
std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() < 2) return nullptr;
    auto popped = popToViewController(stack_[stack_.size() - 2], animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // Nothing happens when the target is not on the stack or is already the top. With [A, B, C]
    // and target A, B and C are removed and returned in stack order, and the transition runs from
    // C to A.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
    auto from = stack_.back();
    // Callers may pass a reference into stack_ itself; erasing only what follows the target keeps
    // that reference valid for the transition below.
    stack_.erase(it + 1, stack_.end());
    transition(from, controller, animated, false, removed);
    return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> removed;
    // Collected before stack_ is overwritten, as controllers missing from the new list still have
    // to be detached from this parent.
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) removed.push_back(c);
    stack_ = std::move(controllers);
    for (auto& c : stack_) addChildViewController(c);
    auto to = topViewController();
    // The same top stays, so no view moves, but the controller below it may differ. Going from [A,
    // B] to [C, B] detaches A and refreshes the back button from C.
    if (from == to) {
        for (auto& r : removed) r->removeFromParentViewController();
        refreshBar();
        return;
    }
    transition(from, to, animated, true, removed);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated, bool forward,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
    // The strong reference is captured by finish, so the controller outlives a running slide.
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    if (!isViewLoaded()) {
        for (auto& r : removed) r->removeFromParentViewController();
        return;
    }
    bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (!onScreen) animated = false;
    Rect frame = contentFrame();
    auto toView = to ? to->view() : nullptr;
    if (toView) {
        toView->setFrame(frame);
        // Inserting below the bar keeps the bar on top of the content.
        view_->insertSubviewBelow(toView, navigationBar());
    }
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    refreshBar();
    std::weak_ptr<ViewController> weakFrom = from, weakTo = to;
    // Runs once the slide ends, or at once without animation. onScreen is captured so that each
    // begin call above is matched by its end call even if the appearance state has changed
    // meanwhile. The copy of removed keeps popped controllers alive until they are detached here.
    auto finish = [self, weakFrom, weakTo, removed, onScreen, frame](bool) {
        auto f = weakFrom.lock();
        auto t = weakTo.lock();
        // The old view is taken out only if it still sits in this controller's view and is not the
        // new top. Its frame is then reset, because the slide left it shifted.
        if (f && f != t && f->isViewLoaded() && f->view_->superview() == self->view_) {
            f->view_->removeFromSuperview();
            f->view_->setFrame(frame);
        }
        if (onScreen) {
            if (f) f->endAppearanceTransition();
            if (t) t->endAppearanceTransition();
        }
        for (auto& r : removed) r->removeFromParentViewController();
        if (t) t->didMoveToParentViewController(self);
    };
    if (animated && toView && from && from->isViewLoaded()) {
        auto fromView = from->view_;
        double w = frame.width();
        if (forward) {
            // For a width of 320, a push starts the new view at x = 320 and moves it to 0 while
            // the old one drifts to -96. A pop leaves the new view in place underneath and slides
            // the old one out to 320.
            toView->setFrame(frame.offsetBy(w, 0));
        } else {
            view_->insertSubviewBelow(toView, fromView);
        }
        View::animate(kPushDuration, 0, AnimationOptionCurveEaseInOut,
                      [toView, fromView, frame, w, forward] {
                          toView->setFrame(frame);
                          fromView->setFrame(frame.offsetBy(forward ? -w * 0.3 : w, 0));
                      },
                      finish);
    } else {
        finish(true);
    }
}

}  // namespace ui
