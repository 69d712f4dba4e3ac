#include "app/shell/ShellStoryboards.h"

#include "app/shell/provisional/ProvisionalChatListViewController.h"
#include "app/shell/provisional/ProvisionalChatViewController.h"
#include "app/shell/provisional/ProvisionalEntryViewController.h"
#include "app/shell/provisional/ProvisionalMainTabBarController.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

namespace {

constexpr const char* kChatNavigation = "TQChatNavigationController";

template <class T>
void addScene(const std::shared_ptr<ui::Storyboard>& board) {
    board->addScene(T::kClassName, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerShellStoryboards() {
    auto main = ui::Storyboard::define("Main");
    if (!main->hasScene(ProvisionalMainTabBarController::kClassName)) {
        main->addScene(ProvisionalMainTabBarController::kClassName, [] { return ProvisionalMainTabBarController::make(); });
        main->setInitialScene(ProvisionalMainTabBarController::kClassName);
    }

    auto entry = ui::Storyboard::define("TQEntry");
    if (!entry->hasScene(ProvisionalEntryViewController::kClassName)) {
        addScene<ProvisionalEntryViewController>(entry);
        entry->setInitialScene(ProvisionalEntryViewController::kClassName);
    }

    auto chat = ui::Storyboard::define("TQChat");
    if (!chat->hasScene(kChatNavigation)) {
        chat->addScene(kChatNavigation, [] {
            return ui::NavigationController::withRoot(std::make_shared<ProvisionalChatViewController>());
        });
        addScene<ProvisionalChatViewController>(chat);
        chat->setInitialScene(kChatNavigation);
    }
}
