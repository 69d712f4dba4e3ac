/*
 * Wraps a root screen and, once the stack itself is dismissed, calls leaveConversation on the chat
 * screens in it.
 */
#include "app/chat/room/TQChatNavigationController.h"

#include "app/chat/room/CDChatRoomVC.h"

std::shared_ptr<TQChatNavigationController> TQChatNavigationController::withRoot(
    const std::shared_ptr<ui::ViewController>& root) {
    auto nav = std::make_shared<TQChatNavigationController>();
    if (root) nav->setViewControllers({root}, false);
    return nav;
}

void TQChatNavigationController::viewDidDisappear(bool animated) {
    ui::NavigationController::viewDidDisappear(animated);
    // A disappearance from merely being covered by another screen must not leave the conversation.
    if (!isBeingDismissed()) return;
    for (const auto& controller : viewControllers())
        if (auto chat = std::dynamic_pointer_cast<CDChatRoomVC>(controller)) chat->leaveConversation();
}
