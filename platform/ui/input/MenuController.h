#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class View;
class Button;
class Responder;

struct MenuItem {
    std::string title;
    std::function<void()> action;
};

// The shared edit menu: a bar of items over a target rect in a view. It only shows while
// something is first responder (a cell that became first responder, typically), and it
// belongs to that responder: it goes as soon as another becomes first or that one resigns,
// and when a finger lands anywhere off it.
class MenuController {
public:
    static constexpr const char* kWillShowMenuNotification = "UIMenuControllerWillShowMenuNotification";
    static constexpr const char* kDidShowMenuNotification = "UIMenuControllerDidShowMenuNotification";
    static constexpr const char* kWillHideMenuNotification = "UIMenuControllerWillHideMenuNotification";
    static constexpr const char* kDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

    static std::shared_ptr<MenuController> sharedMenuController();

    const std::vector<MenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }
    void setTargetRect(Rect rect, const std::shared_ptr<View>& view);
    Rect targetRect() const { return targetRect_; }
    bool isMenuVisible() const { return menuView_ != nullptr; }
    // Showing needs a first responder; without one the menu stays hidden.
    void setMenuVisible(bool visible, bool animated = false);
    const std::shared_ptr<View>& menuView() const { return menuView_; }
    // Places the visible menu over its target again, after the target moved.
    void update();

    // Called by the responders whenever the first responder changes.
    static void firstResponderDidChange();
    // Called by a window for every finger that lands on it: one that lands off the menu puts
    // it away (and goes on to what it touched).
    static void touchBeganInWindow(const View& window, Point point);

    // Test helper: runs the item with that title as a tap would, hiding the menu.
    bool tapItemWithTitle(const std::string& title);

    ~MenuController();

private:
    static constexpr double kMenuHeight = 36;
    // Above the target where there is room below the status bar, else below it.
    static Rect frameOver(Rect target, double width, double windowWidth);
    void show();
    void hide();

    std::vector<MenuItem> items_;
    Rect targetRect_;
    std::weak_ptr<View> targetView_;
    std::weak_ptr<Responder> responder_;  // first when the menu showed
    std::shared_ptr<View> menuView_;
};

}  // namespace ui
