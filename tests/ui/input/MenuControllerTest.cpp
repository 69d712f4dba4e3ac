#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/input/Pasteboard.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

class MenuControllerTest : public testenv::Test {};

TEST_F(MenuControllerTest, ShowsOnlyOnceTheTargetIsFirstResponderAndCopies) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setCanBecomeFirstResponder(true);
    window->addSubview(cell);
    std::vector<std::string> notes;
    auto center = fnd::NotificationCenter::defaultCenter();
    for (auto name : {ui::MenuController::kWillShowMenuNotification, ui::MenuController::kWillHideMenuNotification})
        center->addObserver(this, name, [&](const fnd::Notification& n) { notes.push_back(n.name); });

    auto menu = ui::MenuController::sharedMenuController();
    menu->setMenuItems({{"复制", [] { ui::Pasteboard::generalPasteboard()->setString("消息内容"); }}});
    menu->setTargetRect(cell->bounds(), cell);
    menu->setMenuVisible(true, true);
    EXPECT_FALSE(menu->isMenuVisible());  // nothing is first responder yet

    ASSERT_TRUE(cell->becomeFirstResponder());
    menu->setMenuVisible(true, true);
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuView()->window(), window);
    ASSERT_TRUE(menu->tapItemWithTitle("复制"));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "消息内容");
    EXPECT_EQ(notes, (std::vector<std::string>{ui::MenuController::kWillShowMenuNotification,
                                               ui::MenuController::kWillHideMenuNotification}));
    center->removeObserver(this);
}

}  // namespace
