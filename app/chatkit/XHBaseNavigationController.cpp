/*
 * Marks each controller pushed onto a non-empty stack to hide the bottom bar.
 */
#include "app/chatkit/XHBaseNavigationController.h"

std::shared_ptr<XHBaseNavigationController> XHBaseNavigationController::withRoot(
    const std::shared_ptr<ui::ViewController>& root) {
    auto nav = std::make_shared<XHBaseNavigationController>();
    // Goes through the override below while the stack is empty, so the root's flag is left alone;
    // a null root gives an empty stack.
    if (root) nav->pushViewController(root, false);
    return nav;
}

void XHBaseNavigationController::pushViewController(const std::shared_ptr<ui::ViewController>& controller,
                                                    bool animated) {
    if (controller && !viewControllers().empty()) controller->setHidesBottomBarWhenPushed(true);
    ui::NavigationController::pushViewController(controller, animated);
}
