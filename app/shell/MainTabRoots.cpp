/*
 * Builds the root controllers of the four main tabs. Each tab function asks storyboard "Main" for
 * its scene and falls back to a TitledScene when there is none; the chat and profile tabs then
 * wrap the result in a navigation controller. makeMainTabRoots collects them in tab order and
 * titles each one by its position.
 */
#include "app/shell/MainTabRoots.h"

#include "app/shell/provisional/TitledScene.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"

namespace {

constexpr const char* kActivityRoot = "TQActivityRootViewController";
constexpr const char* kChannelRoot = "TQChannelViewController";
constexpr const char* kChatRoot = "TQMainChatViewController";
constexpr const char* kProfileRoot = "TQProfileViewController";

// The scene of "Main" with that name, else nothing.
std::shared_ptr<ui::ViewController> mainScene(const char* name) {
    auto main = ui::Storyboard::named("Main").value;
    // Asking hasScene first makes an absent scene an ordinary answer, which the callers turn into
    // a placeholder.
    if (!main || !main->hasScene(name)) return nullptr;
    return main->instantiateViewControllerWithIdentifier(name).value;
}

// For chat and profile the controller titled here is the navigation controller, not the screen
// inside it.
void setTabTitle(ui::ViewController& vc, const std::string& title) {
    vc.setTitle(title);
    vc.tabBarItem()->setTitle(title);
}

std::shared_ptr<ui::ViewController> activityTab() {
    auto root = mainScene(kActivityRoot);
    return root ? root : TitledScene::make("动态");
}

std::shared_ptr<ui::ViewController> channelTab() {
    auto root = mainScene(kChannelRoot);
    return root ? root : TitledScene::make("频道");
}

// A plain navigation controller: the tab keeps its own title.
std::shared_ptr<ui::ViewController> chatTab() {
    auto list = mainScene(kChatRoot);
    return ui::NavigationController::withRoot(list ? list : TitledScene::make("消息"));
}

// The own profile carries its own settings button.
std::shared_ptr<ui::ViewController> profileTab() {
    auto profile = mainScene(kProfileRoot);
    return ui::NavigationController::withRoot(profile ? profile : TitledScene::make("我的"));
}

}  // namespace

std::vector<std::shared_ptr<ui::ViewController>> makeMainTabRoots() {
    std::vector<std::shared_ptr<ui::ViewController>> tabs{activityTab(), channelTab(), chatTab(), profileTab()};
    // Titles are matched to tabs by index, so both lists must keep the same order, and there must
    // be a title for each tab because the loop runs to tabs.size().
    const char* titles[] = {"动态", "频道", "消息", "我的"};
    for (size_t i = 0; i < tabs.size(); ++i) setTabTitle(*tabs[i], titles[i]);
    return tabs;
}
