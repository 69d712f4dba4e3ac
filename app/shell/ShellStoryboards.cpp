#include "app/shell/ShellStoryboards.h"

#include "app/shell/MainTabRoots.h"
#include "app/shell/TQMainTabBarViewController.h"

#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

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
}
