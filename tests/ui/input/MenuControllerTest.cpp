/*
 * Drives the shared menu controller through showing, following its target, going away and running
 * an item, and checks visibility, frames, item effects and posted notifications. Each test sets
 * the items and a target rectangle, makes the target cell first responder and then asks for the
 * menu, because a request made before that is refused. The controller and the notification center
 * are reached through shared accessors, so tests that register observers also unregister them: the
 * callbacks capture locals by reference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/input/Pasteboard.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

class MenuControllerTest : public testenv::Test {};

// Asks for the menu twice with the same items and target, so that the only difference between the
// refused and the accepted request is the cell's first responder state.
TEST_F(MenuControllerTest, ShowsOnlyOnceTheTargetIsFirstResponderAndCopies) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setCanBecomeFirstResponder(true);
    window->addSubview(cell);
    std::vector<std::string> notes;
    auto center = fnd::NotificationCenter::defaultCenter();
    // Both names append to one list, so the list also records the order in which showing and
    // hiding were announced.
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
    // Choosing an item both runs its action and hides the menu, so no explicit hide is needed
    // before the checks that follow.
    ASSERT_TRUE(menu->tapItemWithTitle("复制"));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "消息内容");
    // Exactly one pair: the refused first request must not have announced a show either.
    EXPECT_EQ(notes, (std::vector<std::string>{ui::MenuController::kWillShowMenuNotification,
                                               ui::MenuController::kWillHideMenuNotification}));
    center->removeObserver(this);
}

// A target that moves after the menu showed (its list scrolled) takes the menu along on an
// update: above it where there is room under the status bar, else below it.
TEST_F(MenuControllerTest, AnUpdateFollowsTheTargetAndSaysNothing) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setFrame(ui::Rect(0, 100, 320, 60));
    cell->setCanBecomeFirstResponder(true);
    window->addSubview(cell);
    int notes = 0;
    auto center = fnd::NotificationCenter::defaultCenter();
    auto menu = ui::MenuController::sharedMenuController();
    menu->setMenuItems({{"复制", [] {}}, {"更多", [] {}}});
    menu->setTargetRect(ui::Rect(20, 10, 200, 40), cell);
    ASSERT_TRUE(cell->becomeFirstResponder());
    menu->setMenuVisible(true);
    ASSERT_TRUE(menu->isMenuVisible());
    const ui::Rect first = menu->menuView()->frame();
    // The cell starts at y 100 and the target rectangle at 10 inside it, so the target's top is at
    // 110 in the window. The menu's bottom edge sits 6 points above that.
    EXPECT_EQ(first.maxY(), 110 - 6);
    // Registered only after the menu is up, so the show itself isn't counted and the expected
    // total stays zero.
    for (auto name : {ui::MenuController::kWillShowMenuNotification, ui::MenuController::kWillHideMenuNotification})
        center->addObserver(this, name, [&](const fnd::Notification&) { ++notes; });
    struct Case {
        double cellY;
        double menuY;
    };
    // The target spans cellY + 10 to cellY + 50 and the menu is 36 high with a gap of 6. At 316
    // the top is 326, giving 284 above it. At 0 the place above would be 10 - 6 - 36 = -32, off
    // the screen, so the menu goes below at 56. At 100 it returns to 68, its first place.
    for (const Case& c : {Case{316, 326 - 6 - 36}, Case{0, 50 + 6}, Case{100, 110 - 6 - 36}}) {
        SCOPED_TRACE(c.cellY);
        cell->setFrame(ui::Rect(0, c.cellY, 320, 60));
        menu->update();
        ASSERT_TRUE(menu->isMenuVisible());
        // Only y may change: x and size are compared with the frame from the first showing.
        EXPECT_EQ(menu->menuView()->frame(), ui::Rect(first.origin.x, c.menuY, first.width(), first.height()));
    }
    EXPECT_EQ(notes, 0) << "an update neither hides nor shows";
    center->removeObserver(this);
    menu->setMenuVisible(false);
    menu->update();  // hidden: nothing to place
    EXPECT_FALSE(menu->isMenuVisible());
}

// The menu belongs to the responder it was shown for: once that one is no longer first (a
// text field took over, or it resigned), the menu must not stay over the screen.
TEST_F(MenuControllerTest, GoesWhenItsResponderIsNoLongerFirst) {
    struct Case {
        const char* what;
        std::function<void(ui::TableViewCell& owner, ui::TableViewCell& other)> act;
        bool staysUp;
    };
    // The third case is the counterpart: asking again for a status the owner already holds must
    // not count as losing it. An ASSERT inside these lambdas leaves only the lambda, not the test.
    const Case cases[] = {
        {"another becomes first", [](auto&, auto& other) { ASSERT_TRUE(other.becomeFirstResponder()); }, false},
        {"the owner resigns", [](auto& owner, auto&) { ASSERT_TRUE(owner.resignFirstResponder()); }, false},
        {"the owner asks again", [](auto& owner, auto&) { ASSERT_TRUE(owner.becomeFirstResponder()); }, true},
    };
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = std::make_shared<ui::TableViewCell>();
        auto other = std::make_shared<ui::TableViewCell>();
        for (auto& cell : {owner, other}) {
            cell->setCanBecomeFirstResponder(true);
            window->addSubview(cell);
        }
        // Declared inside the loop so that each case counts from zero; the observer below refers
        // to it and has to be removed before the iteration ends.
        int hidden = 0;
        auto center = fnd::NotificationCenter::defaultCenter();
        center->addObserver(this, ui::MenuController::kDidHideMenuNotification, [&](const fnd::Notification&) { ++hidden; });
        auto menu = ui::MenuController::sharedMenuController();
        menu->setMenuItems({{"复制", [] {}}});
        menu->setTargetRect(owner->bounds(), owner);
        ASSERT_TRUE(owner->becomeFirstResponder());
        menu->setMenuVisible(true);
        ASSERT_TRUE(menu->isMenuVisible());

        c.act(*owner, *other);
        EXPECT_EQ(menu->isMenuVisible(), c.staysUp);
        // A menu view that is null and one that is detached from its window both count as gone.
        EXPECT_EQ(menu->menuView() != nullptr && menu->menuView()->window() != nullptr, c.staysUp);
        EXPECT_EQ(hidden, c.staysUp ? 0 : 1);
        // Unregistering comes before the cleanup, because hiding the menu that is still up in the
        // last case would otherwise run the callback.
        center->removeObserver(this);
        menu->setMenuVisible(false);
        // Both cells resign and leave the window, so the next case starts with no first responder
        // left over from this one.
        owner->resignFirstResponder();
        other->resignFirstResponder();
        owner->removeFromSuperview();
        other->removeFromSuperview();
    }
}

// A finger that lands off the menu puts it away, wherever it lands (a blank under the rows,
// another view); a tap on one of its items runs the item.
TEST_F(MenuControllerTest, AFingerOffTheMenuPutsItAwayOneOnItRunsTheItem) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setFrame(ui::Rect(0, 200, 320, 60));
    cell->setCanBecomeFirstResponder(true);
    window->addSubview(cell);
    int copied = 0;
    auto menu = ui::MenuController::sharedMenuController();
    // Sets up everything anew on each call, since every finger in this test ends with the menu
    // hidden.
    auto show = [&] {
        menu->setMenuItems({{"复制", [&] { ++copied; }}});
        menu->setTargetRect(cell->bounds(), cell);
        ASSERT_TRUE(cell->becomeFirstResponder());
        menu->setMenuVisible(true);
        ASSERT_TRUE(menu->isMenuVisible());
    };
    // The cell covers y 200 to 260: the first point is blank space below it, the second is on the
    // target cell itself, and the third is in the window's top left corner.
    for (ui::Point off : {ui::Point{160, 450}, ui::Point{160, 230}, ui::Point{5, 5}}) {
        SCOPED_TRACE(::testing::Message() << off.x << "," << off.y);
        show();
        ui::TouchSimulator::tap(window, off);
        EXPECT_FALSE(menu->isMenuVisible());
        EXPECT_EQ(copied, 0);
    }
    show();
    // The frame is read after showing, when the menu has been placed, and its center is used as
    // the tap point in the window. With a single item, the center falls on that item.
    ui::Rect bar = menu->menuView()->frame();
    ASSERT_TRUE(ui::TouchSimulator::tap(window, {bar.midX(), bar.midY()}));
    EXPECT_EQ(copied, 1);
    EXPECT_FALSE(menu->isMenuVisible());
}

}  // namespace
