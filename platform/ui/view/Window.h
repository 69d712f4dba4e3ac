#pragma once

#include <memory>

#include "platform/ui/view/View.h"

namespace ui {

class ViewController;

constexpr double WindowLevelNormal = 0;
constexpr double WindowLevelStatusBar = 1000;
constexpr double WindowLevelAlert = 2000;

// A top-level view. The application keeps the visible windows ordered by level; touches are
// delivered to the topmost window that takes them.
class Window : public View {
public:
    explicit Window(Rect frame);
    Window();  // the screen's bounds

    double windowLevel() const { return level_; }
    void setWindowLevel(double level);

    // The controller's view fills the window; the controller type comes from the controller
    // layer, so this is a template instantiated where that type is complete.
    template <class VC>
    void setRootViewController(const std::shared_ptr<VC>& controller) {
        std::shared_ptr<View> view;
        if (controller) view = controller->view();
        installRootView(view);
        rootViewController_ = controller;
    }
    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // The view installed for the root controller (empty without one).
    std::shared_ptr<View> rootView() const { return rootView_.lock(); }

    // A modal window (an alert) is the only one that takes input while it is on screen: the
    // keyboard types into no text input of the windows below it.
    bool isModal() const { return modal_; }
    void setModal(bool modal) { modal_ = modal; }

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    // Delivers a touch event: hit testing, gesture recognisers, then the views.
    void sendEvent(const Event& event);

    std::shared_ptr<Window> sharedWindow() { return std::static_pointer_cast<Window>(shared_from_this()); }

private:
    void installRootView(const std::shared_ptr<View>& view);

    double level_ = WindowLevelNormal;
    bool modal_ = false;
    std::shared_ptr<ViewController> rootViewController_;
    std::weak_ptr<View> rootView_;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ui
