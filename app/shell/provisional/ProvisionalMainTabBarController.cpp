#include "app/shell/provisional/ProvisionalMainTabBarController.h"

#include "app/shell/provisional/ProvisionalChatListViewController.h"
#include "app/shell/provisional/TitledScene.h"
#include "platform/ui/controller/NavigationController.h"

std::shared_ptr<ProvisionalMainTabBarController> ProvisionalMainTabBarController::make() {
    auto tabs = std::make_shared<ProvisionalMainTabBarController>();
    auto chatList = std::make_shared<ProvisionalChatListViewController>();
    auto chatNav = ui::NavigationController::withRoot(chatList);
    chatNav->setTitle("消息");
    chatNav->tabBarItem()->setTitle("消息");
    tabs->setViewControllers({TitledScene::make("动态"), TitledScene::make("频道"), chatNav, TitledScene::make("我的")});
    tabs->setSelectedIndex(0);
    return tabs;
}
