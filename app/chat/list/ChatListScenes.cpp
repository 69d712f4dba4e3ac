/*
 * Defines the conversation list and the chat tab's navigation controller as scenes of one
 * storyboard, each made by its own factory, and joins the list to the notification scene with a
 * push segue.
 */
#include "app/chat/list/ChatListScenes.h"

#include "app/chat/list/TQChatRootNavigationViewController.h"
#include "app/chat/list/TQMainChatViewController.h"
#include "platform/ui/controller/Storyboard.h"

void registerChatListScenes() {
    auto main = ui::Storyboard::define(TQMainChatViewController::kStoryboard);
    main->addScene(TQMainChatViewController::kClassName, [] {
        auto list = std::make_shared<TQMainChatViewController>();
        // Added to every new list, so a later screen can unwind to it by this name.
        list->addUnwindAction("unwindToMainChatView");
        return list;
    });
    main->addScene(TQChatRootNavigationViewController::kClassName,
                   [] { return std::make_shared<TQChatRootNavigationViewController>(); });
    // The first row leads to the interaction notifications, once their scene is registered.
    main->addSegue(TQMainChatViewController::kClassName, TQMainChatViewController::kShowNotificationSegue,
                   TQMainChatViewController::kNotificationScene, ui::StoryboardSegue::Kind::Push);
}
