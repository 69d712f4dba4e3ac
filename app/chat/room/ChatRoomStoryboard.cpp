#include "app/chat/room/ChatRoomStoryboard.h"

#include "app/chat/room/TQChatFromListViewController.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

namespace {
constexpr const char* kChatNavigation = "TQChatNavigationController";
}

void registerChatRoomStoryboard() {
    auto chat = ui::Storyboard::define("TQChat");
    chat->addScene(kChatNavigation, [] {
        return ui::NavigationController::withRoot(std::make_shared<TQChatFromListViewController>());
    });
    chat->addScene(TQChatFromListViewController::kClassName,
                   [] { return std::make_shared<TQChatFromListViewController>(); });
    chat->setInitialScene(kChatNavigation);
}
