/*
 * Loads a controller's view on demand and drives its life on screen: appearance callbacks,
 * containment, modal presentation and storyboard segues. Appearance is a four-state machine moved
 * by a begin and an end call, which presentation, dismissal and the containers wrap around their
 * view changes. Parents own children and presenters own what they present, while the links back
 * are weak, so neither pair keeps itself alive. Many methods call shared_from_this, so a
 * controller must already be held by a shared_ptr when they run. Work posted to the run loop holds
 * weak pointers and checks the state again when it runs.
 */
#include "platform/ui/controller/ViewController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/view/View.h"
#include "platform/ui/view/Window.h"

namespace ui {

// The loading flag stops a loadView override that calls view() from starting a second load; such a
// call returns view_ as it stands, null until setView has run. By the time of viewDidLoad the view
// is set, so calls from there simply return it.
std::shared_ptr<View> ViewController::view() {
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // Covers an override of loadView that sets no view.
        if (!view_) setView(std::make_shared<View>(Screen::mainScreen()->bounds()));
        loadingView_ = false;
        viewDidLoad();
    }
    scheduleWindowAppearance();
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    view_ = std::move(view);
    // The view gets a weak handle because the controller already owns the view.
    if (view_) view_->setControllerResponder(std::weak_ptr<Responder>(shared_from_this()));
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen()->bounds());
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

// A window installs its root controller's view without telling the controller, so a root that
// has not appeared yet checks on the next turn of the loop whether it now fills a window.
void ViewController::scheduleWindowAppearance() {
    // Children and presented controllers are left out because their parent or presenter sends
    // their callbacks. The pending flag keeps repeated calls to view() from queueing more than one
    // check.
    if (windowCheckPending_ || appearance_ != Appearance::Disappeared || !parent_.expired() || !presenting_.expired())
        return;
    windowCheckPending_ = true;
    std::weak_ptr<ViewController> weak = shared_from_this();
    fnd::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->windowCheckPending_ = false;
        // The state may have moved on since the check was queued, for instance through a
        // presentation, so the conditions are tested again before anything is sent.
        if (!self->view_ || self->appearance_ != Appearance::Disappeared) return;
        auto window = self->view_->window();
        if (!window || window->isHidden() || window->rootViewController() != self) return;
        self->beginAppearanceTransition(true, false);
        self->endAppearanceTransition();
    });
}

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
    std::vector<std::shared_ptr<ViewController>> out;
    if (!view_) return out;
    // A child whose view is not loaded, or is loaded but not inside this one, has nothing to show
    // and is left out.
    for (auto& child : children_)
        if (child->view_ && child->view_->isDescendantOfView(view_)) out.push_back(child);
    return out;
}

// Parents hear the will-callback before their children. Only the target state and its will-state
// are ignored, so a transition can be turned round halfway: a controller that is Disappearing and
// is told to appear goes to Appearing and never hears viewDidDisappear for the first move.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    lastAnimated_ = animated;
    if (appearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        // Loads the view first, so viewDidLoad always comes before viewWillAppear.
        view();
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto& child : childrenForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        return;
    }
    // Works on a copy because a callback may add or remove children. It goes through all children
    // rather than childrenForAppearance, so one whose view was taken out after the begin call
    // still gets its end; children with no open transition return at once.
    auto children = children_;
    for (auto& child : children) child->endAppearanceTransition();
}

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    // Both items are created here if need be, and a title set on either of them directly is
    // overwritten.
    navigationItem()->setTitle(title_);
    tabBarItem()->setTitle(title_);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>();
        // An item made later than the title still picks it up.
        if (!title_.empty()) navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>();
        if (!title_.empty()) tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    auto self = shared_from_this();
    // Adding a child again is harmless: it keeps its place in the list and gets no second
    // callback. A child of another parent is first removed from there.
    if (child->parentViewController() == self) return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(self);
    children_.push_back(child);
    child->parent_ = self;
    // A page placed into a parent that is already on screen appears once its view is inside.
    if (appearance_ == Appearance::Appeared) {
        std::weak_ptr<ViewController> weakChild = child, weakParent = self;
        // Posted rather than run at once, so that the caller has time to put the child's view into
        // the parent's.
        fnd::RunLoop::main().post([weakChild, weakParent] {
            auto c = weakChild.lock();
            auto p = weakParent.lock();
            if (!c || !p || c->parent_.lock() != p || p->appearance_ != Appearance::Appeared) return;
            // A container such as TabBarController may already have started the child's appearance
            // itself; then the child is no longer Disappeared and is left alone.
            if (c->appearance_ != Appearance::Disappeared || !c->view_ || !p->view_) return;
            // The parent decides which children share its appearance (its view holds them).
            auto shown = p->childrenForAppearance();
            if (std::find(shown.begin(), shown.end(), c) == shown.end()) return;
            c->beginAppearanceTransition(true, false);
            c->endAppearanceTransition();
        });
    }
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference, so this one keeps the object alive
    // until the method returns.
    auto keep = shared_from_this();
    std::erase(parent->children_, keep);
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    // The presentation link sits on the outermost presented controller, so a page inside a
    // presented navigation stack finds it by climbing its parents.
    for (auto c = std::const_pointer_cast<ViewController>(shared_from_this()); c; c = c->parent_.lock())
        if (auto p = c->presenting_.lock()) return p;
    return nullptr;
}

// The controller a presentation starts from: the root of this controller's containers, then
// whatever that root already presents.
std::shared_ptr<ViewController> ViewController::presentationRoot() {
    auto root = shared_from_this();
    while (auto p = root->parent_.lock()) root = p;
    while (root->presented_) root = root->presented_;
    return root;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    // A controller that is already presented or has a parent is refused, and completion does not
    // run in that case.
    if (!controller || controller->presenting_.lock() || controller->parentViewController()) {
        fnd::Log::line("present: the controller is already on screen elsewhere");
        return;
    }
    auto presenter = presentationRoot();
    if (presenter == controller) return;
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->beingPresented_ = true;

    auto presentedView = controller->view();
    // Reads the field instead of calling view(), so presenting does not load the presenter's view.
    std::shared_ptr<View> presenterView = presenter->view_;
    auto window = presenterView ? presenterView->window() : nullptr;
    Rect full = window ? window->bounds() : Screen::mainScreen()->bounds();
    // With no window the presented view is installed nowhere, yet the links are set and the
    // callbacks are sent at once through finish.
    if (window) {
        presentedView->setFrame(full);
        window->addSubview(presentedView);
    }
    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakPresenter = presenter, weakPresented = controller;
    auto finish = [weakPresenter, weakPresented, completion](bool) {
        auto presented = weakPresented.lock();
        auto from = weakPresenter.lock();
        // The presenter's view is hidden only while it still presents this controller. If a
        // dismissal has completed first, presented_ is cleared and the view has to stay visible.
        if (from && from->view_ && from->presented_ == presented) from->view_->setHidden(true);
        if (from) from->endAppearanceTransition();
        if (presented) {
            presented->beingPresented_ = false;
            presented->endAppearanceTransition();
        }
        if (completion) completion();
    };
    if (animated && window) {
        // Starts one full height lower and slides up: in a window 667 points high the top edge
        // runs from 667 to 0.
        presentedView->setFrame(full.offsetBy(0, full.height()));
        View::animate(kModalTransitionDuration, 0, AnimationOptionCurveEaseInOut,
                      [presentedView, full] { presentedView->setFrame(full); }, finish);
    } else {
        finish(true);
    }
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // A controller's own presentation comes first. Without one, the climb through the parents
    // finds the nearest presented controller, so a page inside a presented container can dismiss
    // the whole container.
    std::shared_ptr<ViewController> presented = presented_;
    if (!presented) {
        for (auto c = shared_from_this(); c && !presented; c = c->parent_.lock())
            if (!c->presenting_.expired()) presented = c;
    }
    // With nothing to dismiss, or a dismissal already under way, completion runs immediately.
    if (!presented || presented->beingDismissed_) {
        if (completion) completion();
        return;
    }
    auto presenter = presented->presenting_.lock();
    presented->beingDismissed_ = true;

    // Anything the dismissed controller presents goes with it; only the top one is on screen.
    std::vector<std::shared_ptr<ViewController>> above;
    // If A presents B and B presents C, dismissing from A gives B as presented, C in the list and
    // C as top. C gets the will-disappear call, since B already went off screen when C came up,
    // and A gets the will-appear call.
    for (auto c = presented->presented_; c; c = c->presented_) above.push_back(c);
    auto top = above.empty() ? presented : above.back();

    // Undoes the hiding done when the presentation finished, so the presenter shows behind the
    // view that slides away.
    if (presenter && presenter->view_) presenter->view_->setHidden(false);
    top->beginAppearanceTransition(false, animated);
    if (presenter) presenter->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakPresented = presented;
    auto finish = [weakPresented, above, top, completion](bool) {
        auto p = weakPresented.lock();
        // Unlinks from the top down. The closure holds these controllers strongly, so clearing the
        // links cannot destroy one in the middle of the loop.
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            if ((*it)->view_) (*it)->view_->removeFromSuperview();
            (*it)->presenting_.reset();
            if ((*it)->presented_) (*it)->presented_.reset();
        }
        top->endAppearanceTransition();
        if (p) finishDismissal(p, completion);
    };
    auto view = presented->view_;
    if (animated && view && view->window()) {
        Rect f = view->frame();
        View::animate(kModalTransitionDuration, 0, AnimationOptionCurveEaseInOut,
                      [view, f] { view->setFrame(f.offsetBy(0, f.height())); }, finish);
    } else {
        finish(true);
    }
}

void ViewController::finishDismissal(const std::shared_ptr<ViewController>& presented, std::function<void()> completion) {
    // Taken before the link is cleared below, as it is the only way back to the presenter.
    auto presenter = presented->presenting_.lock();
    if (presented->view_) presented->view_->removeFromSuperview();
    presented->presented_.reset();
    presented->presenting_.reset();
    presented->beingDismissed_ = false;
    if (presenter) {
        // This drops the presenter's owning reference; the caller's pointer keeps the controller
        // alive until the call ends.
        presenter->presented_.reset();
        presenter->endAppearanceTransition();
    }
    if (completion) completion();
}

void ViewController::setStoryboard(std::shared_ptr<Storyboard> board, std::string identifier) {
    storyboard_ = std::move(board);
    storyboardIdentifier_ = std::move(identifier);
}

// Looks the segue up by scene and identifier. For an unwind segue the destination field names an
// action, for the other kinds a scene to create. A refusal by shouldPerformSegueWithIdentifier is
// a normal outcome and returns no error.
fnd::MaybeError ViewController::performSegueWithIdentifier(const std::string& identifier, const fnd::Value& sender) {
    auto missing = [&](const std::string& text) {
        return fnd::Error(kStoryboardErrorMissing, kStoryboardErrorDomain, text);
    };
    const Storyboard::SegueDefinition* def = storyboard_ ? storyboard_->segue(storyboardIdentifier_, identifier) : nullptr;
    if (!def) return missing("Receiver has no segue with identifier '" + identifier + "'");
    if (!shouldPerformSegueWithIdentifier(identifier, sender)) return std::nullopt;
    auto self = shared_from_this();

    if (def->kind == StoryboardSegue::Kind::Unwind) {
        // The nearest controller back along the way here that answers the action.
        std::shared_ptr<ViewController> target;
        std::function<void(const StoryboardSegue&)> action;
        // Each round tries the navigation stack around c from top to root, then c and its parents,
        // and only then steps to whoever presented c. From D on a stack of A, B, D where A and B
        // both answer, B is chosen. The starting controller is never its own target.
        for (auto c = self; c && !target; c = c->presentingViewController()) {
            std::vector<std::shared_ptr<ViewController>> candidates;
            if (auto nav = c->navigationController()) {
                auto stack = nav->viewControllers();
                for (auto it = stack.rbegin(); it != stack.rend(); ++it) candidates.push_back(*it);
            }
            for (auto p = c; p; p = p->parentViewController()) candidates.push_back(p);
            for (auto& cand : candidates)
                if (cand != self && cand->canPerformUnwindSegueAction(def->destination)) {
                    target = cand;
                    action = cand->unwindActions_[def->destination];
                    break;
                }
        }
        if (!target) return missing("No unwind target answers '" + def->destination + "'");
        StoryboardSegue segue(identifier, StoryboardSegue::Kind::Unwind, self, target);
        prepareForSegue(segue, sender);
        // An action may be registered without a function, which only marks the controller as a
        // target. Preparation and action both run before the screens change, so the source is
        // still in place for them.
        if (action) action(segue);
        if (target->presentedViewController()) target->dismissViewControllerAnimated(true);
        if (auto nav = target->navigationController()) {
            auto stack = nav->viewControllers();
            // The pop is made only if the target itself is on the stack; it may instead be a child
            // of a page there.
            if (std::find(stack.begin(), stack.end(), target) != stack.end()) nav->popToViewController(target, true);
        }
        return std::nullopt;
    }

    auto made = storyboard_->instantiateViewControllerWithIdentifier(def->destination);
    if (!made) return made.error;
    StoryboardSegue segue(identifier, def->kind, self, made.value);
    prepareForSegue(segue, sender);
    if (def->kind == StoryboardSegue::Kind::Push) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(self);
        // A navigation controller that performs the segue itself pushes onto its own stack;
        // another controller uses the nearest one above it.
        if (!nav) nav = navigationController();
        if (!nav) return missing("Push segue '" + identifier + "' needs a navigation controller");
        nav->pushViewController(made.value, true);
    } else {
        presentViewController(made.value, true);
    }
    return std::nullopt;
}

void ViewController::addUnwindAction(const std::string& action, std::function<void(const StoryboardSegue&)> fn) {
    // Registering the same action name again replaces the earlier function.
    unwindActions_[action] = std::move(fn);
}

// Events go on from the view's superview when there is one, and otherwise to the parent
// controller. A controller with neither ends the chain.
std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (view_)
        if (auto sv = view_->superview()) return sv;
    if (auto p = parent_.lock()) return p;
    return nullptr;
}

}  // namespace ui
