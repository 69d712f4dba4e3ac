#include "app/shell/ShellStoryboards.h"

#include "app/shell/MainTabRoots.h"
#include "app/shell/TQMainTabBarViewController.h"

#include "app/shell/provisional/ProvisionalChatViewController.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

namespace {

constexpr const char* kChatNavigation = "TQChatNavigationController";

// A storyboard already registered (by its own screens, or by a test) is left as it is.
std::shared_ptr<ui::Storyboard> defineIfAbsent(const std::string& name) {
    if (ui::Storyboard::named(name).value) return nullptr;
    return ui::Storyboard::define(name);
}

}  // namespace

void registerShellStoryboards() {
    // "Main" may already hold the scenes of its tabs; the tab bar controller joins them.
    if (auto main = ui::Storyboard::define("Main"); !main->hasInitialScene()) {
        main->addScene(TQMainTabBarViewController::kClassName, [] {
            auto tabs = TQMainTabBarViewController::make(makeMainTabRoots());
            tabs->setSelectedIndex(0);
            return tabs;
        });
        main->setInitialScene(TQMainTabBarViewController::kClassName);
    }
    if (auto chat = defineIfAbsent("TQChat")) {
        chat->addScene(kChatNavigation, [] {
            return ui::NavigationController::withRoot(std::make_shared<ProvisionalChatViewController>());
        });
        chat->addScene(ProvisionalChatViewController::kClassName,
                       [] { return std::make_shared<ProvisionalChatViewController>(); });
        chat->setInitialScene(kChatNavigation);
    }
}
