#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/NavigationBar.h"
#include "platform/ui/controller/ViewController.h"

namespace ui {

// A stack of controllers under a navigation bar (44 points under the 20-point status area,
// its background reaching up behind that area).
// The top controller's view fills the controller's view; the bar lies over it.
class NavigationController : public ViewController {
public:
    static constexpr const char* kClassName = "NavigationController";
    static constexpr double kPushDuration = 0.35;

    NavigationController() = default;
    static std::shared_ptr<NavigationController> withRoot(const std::shared_ptr<ViewController>& root);
    std::string className() const override { return kClassName; }

    void loadView() override;
    void viewDidLoad() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    std::shared_ptr<ViewController> visibleViewController() const;

    // Subclasses may adjust the pushed controller first.
    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                     bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    // Replaces the shown top with the new top, telling both, sliding when animated.
    void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                    bool animated, bool forward, std::vector<std::shared_ptr<ViewController>> removed);
    void refreshBar();
    Rect contentFrame() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace ui
