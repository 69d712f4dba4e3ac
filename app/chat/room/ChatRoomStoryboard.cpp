/*
 * Maps two scene names to factories, each run of which builds a fresh chat screen, with or without
 * the navigation controller around it.
 */
#include "app/chat/room/ChatRoomStoryboard.h"

#include "app/chat/room/TQChatFromListViewController.h"
#include "app/chat/room/TQChatNavigationController.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

void registerChatRoomStoryboard() {
    auto chat = ui::Storyboard::define("TQChat");
    chat->addScene(TQChatNavigationController::kClassName, [] {
        return TQChatNavigationController::withRoot(std::make_shared<TQChatFromListViewController>());
    });
    chat->addScene(TQChatFromListViewController::kClassName,
                   [] { return std::make_shared<TQChatFromListViewController>(); });
    // Instantiating without a scene name gives the chat already wrapped in navigation.
    chat->setInitialScene(TQChatNavigationController::kClassName);
}
