/*
 * Builds the four-tab main interface in one call. make() takes the activities root from the "Main"
 * storyboard or falls back to a TitledScene, puts the conversation list and the profile in
 * navigation stacks, then titles the tabs and hands them to the tab bar. The settings button does
 * its work only when tapped: it loads the settings storyboard and pushes its first screen on the
 * profile's stack.
 */
#include "app/shell/provisional/ProvisionalMainTabBarController.h"

#include "app/shell/provisional/ProvisionalChatListViewController.h"
#include "app/shell/provisional/TitledScene.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/image/Image.h"

namespace {

constexpr const char* kActivityRoot = "TQActivityRootViewController";

// The tab's title and its bundle icon "tab_icon_<name>_default"; the plain tab bar tints the
// icon of the selected tab itself.
void dress(ui::ViewController& vc, const std::string& title, const std::string& icon) {
    vc.setTitle(title);
    auto& item = vc.tabBarItem();
    item->setTitle(title);
    item->setImage(ui::Image::named("tab_icon_" + icon + "_default"));
}

// The own profile's settings button: the settings storyboard's first screen, pushed.
void addSettingsButton(const std::shared_ptr<ui::ViewController>& profile) {
    auto item = ui::BarButtonItem::withTitle("设置");
    // The profile's navigation item keeps this button and its action, so a strong capture here
    // could keep the profile alive through itself.
    std::weak_ptr<ui::ViewController> weak = profile;
    item->setAction([weak](const ui::BarButtonItemPtr&) {
        auto self = weak.lock();
        auto board = ui::Storyboard::named("TQSetting");
        // The stack is looked up at tap time because make() adds the button before it wraps the
        // profile.
        if (!self || !board.value || !self->navigationController()) return;
        auto settings = board.value->instantiateInitialViewController();
        if (!settings.value) return;
        settings.value->setHidesBottomBarWhenPushed(true);
        self->navigationController()->pushViewController(settings.value, true);
    });
    profile->navigationItem()->setRightBarButtonItem(item);
}

}  // namespace

std::shared_ptr<ProvisionalMainTabBarController> ProvisionalMainTabBarController::make() {
    auto tabs = std::make_shared<ProvisionalMainTabBarController>();
    // The activity tab's root when "Main" has it, else a plain scene.
    std::shared_ptr<ui::ViewController> activities;
    if (auto main = ui::Storyboard::named("Main").value; main && main->hasScene(kActivityRoot))
        activities = main->instantiateViewControllerWithIdentifier(kActivityRoot).value;
    // Also covers a scene that is listed but fails to instantiate, so dress() below has a
    // controller to work on.
    if (!activities) activities = TitledScene::make("动态");
    auto channels = TitledScene::make("频道");
    auto chatNav = ui::NavigationController::withRoot(std::make_shared<ProvisionalChatListViewController>());
    auto profile = TitledScene::make("我的");
    addSettingsButton(profile);
    auto mine = ui::NavigationController::withRoot(profile);
    // For chat and profile the navigation controller is dressed, not its root, because it is the
    // tab bar's direct child.
    dress(*activities, "动态", "dynamic");
    dress(*channels, "频道", "channel");
    dress(*chatNav, "消息", "chat");
    dress(*mine, "我的", "mine");
    tabs->setViewControllers({activities, channels, chatNav, mine});
    tabs->setSelectedIndex(0);
    return tabs;
}
