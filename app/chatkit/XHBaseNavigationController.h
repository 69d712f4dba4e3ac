/*
 * Fixes a navigation stack to portrait with light status bar text, and routes pushes through an
 * override that tells the root from later screens.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controller/NavigationController.h"

// A navigation stack whose pushed screens (every one after the root) hide the tab bar.
class XHBaseNavigationController : public ui::NavigationController {
public:
    static constexpr const char* kClassName = "XHBaseNavigationController";
    std::string className() const override { return kClassName; }

    static std::shared_ptr<XHBaseNavigationController> withRoot(const std::shared_ptr<ui::ViewController>& root);

    // Sets the controller's flag before the base class performs the push, and does so whether or
    // not the push is animated.
    void pushViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated) override;

    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    bool shouldAutorotate() const override { return false; }
};
