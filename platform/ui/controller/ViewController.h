#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/controller/StoryboardSegue.h"
#include "platform/ui/controller/TabBarItem.h"
#include "platform/ui/view/Responder.h"

namespace ui {

class View;
class Window;
class Storyboard;
class NavigationController;
class TabBarController;

enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskAll = 0x1Eu,
};

enum class StatusBarStyle { Default, LightContent };

// A screen: owns a view made on first access and hears when it appears and disappears.
// Containers (navigation, tab bar, presentation) send the appearance callbacks to the
// controllers whose views come on or go off screen, and pass them on to visible children.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    static constexpr const char* kClassName = "ViewController";
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    ViewController() = default;
    ~ViewController() override = default;
    // The storyboard identifier of the class (subclasses return their own class name).
    virtual std::string className() const { return kClassName; }

    // ---- the view ----
    std::shared_ptr<View> view();  // loadView then viewDidLoad, once
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    virtual void loadView();  // a plain view with the screen's bounds
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::Appeared; }

    // Appearance as containers drive it: `begin` sends will-(dis)appear, `end` the matching did.
    // Calls that would not change the state are ignored, so nothing is told twice.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children that come and go with this controller's own appearance.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

    // ---- titles and items ----
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<NavigationItem>& navigationItem();
    const std::shared_ptr<TabBarItem>& tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBarWhenPushed_ = h; }
    virtual unsigned supportedInterfaceOrientations() const { return InterfaceOrientationMaskPortrait; }
    virtual bool shouldAutorotate() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }

    // ---- containment ----
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& /*parent*/) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& /*parent*/) {}
    // The nearest navigation / tab bar controller above this one (itself excluded).
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // ---- modal presentation ----
    // Full screen over the top-most screen of this controller's window; `completion` runs once
    // the presented view is on screen.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this controller presented or, when it presents nothing, the presentation
    // it is part of; `completion` runs once the view is gone.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // ---- storyboards ----
    std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
    const std::string& storyboardIdentifier() const { return storyboardIdentifier_; }
    void setStoryboard(std::shared_ptr<Storyboard> board, std::string identifier);
    // Runs a segue of this scene: makes the destination, lets prepareForSegue see both, then
    // pushes, presents or unwinds. An unknown identifier is an error value.
    fnd::MaybeError performSegueWithIdentifier(const std::string& identifier, const fnd::Value& sender = {});
    virtual bool shouldPerformSegueWithIdentifier(const std::string& /*identifier*/, const fnd::Value& /*sender*/) {
        return true;
    }
    virtual void prepareForSegue(const StoryboardSegue& /*segue*/, const fnd::Value& /*sender*/) {}
    // Unwind targets by action name ("unwindToMainMenu").
    void addUnwindAction(const std::string& action, std::function<void(const StoryboardSegue&)> fn = nullptr);
    bool canPerformUnwindSegueAction(const std::string& action) const { return unwindActions_.count(action) != 0; }
    // Objects a scene owns beside its views (gesture targets, helpers).
    void keepTopLevelObject(std::shared_ptr<void> object) { topLevelObjects_.push_back(std::move(object)); }

    // ---- responder chain ----
    std::shared_ptr<Responder> nextResponder() const override;

protected:
    std::shared_ptr<Responder> responderHandle() override { return shared_from_this(); }
    // Containers lay out a child's view inside their own here.
    void setParent(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }

private:
    friend class NavigationController;
    friend class TabBarController;

    void scheduleWindowAppearance();
    std::shared_ptr<ViewController> presentationRoot();
    static void finishDismissal(const std::shared_ptr<ViewController>& presented, std::function<void()> completion);

    std::shared_ptr<View> view_;
    bool loadingView_ = false;
    bool windowCheckPending_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool lastAnimated_ = false;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;

    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;

    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;

    std::shared_ptr<Storyboard> storyboard_;
    std::string storyboardIdentifier_;
    std::map<std::string, std::function<void(const StoryboardSegue&)>> unwindActions_;
    std::vector<std::shared_ptr<void>> topLevelObjects_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

// Modal transitions last this long when animated.
inline constexpr double kModalTransitionDuration = 0.4;

}  // namespace ui
