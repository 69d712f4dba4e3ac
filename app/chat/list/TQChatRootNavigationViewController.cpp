/*
 * Titles the chat tab's navigation controller and registers an unwind action that dismisses what
 * it presents.
 */
#include "app/chat/list/TQChatRootNavigationViewController.h"

void TQChatRootNavigationViewController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    setTitle("聊天");
    // The action holds the controller weakly, so it does nothing once the controller is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    addUnwindAction(kUnwindAction, [weak](const ui::StoryboardSegue& segue) {
        if (auto s = std::dynamic_pointer_cast<TQChatRootNavigationViewController>(weak.lock()))
            s->unwindToChatRootNavigationView(segue);
    });
}

void TQChatRootNavigationViewController::unwindToChatRootNavigationView(const ui::StoryboardSegue&) {
    dismissViewControllerAnimated(true);
}
