/*
 * Checks which life-cycle callbacks view controllers get, and in what order, as containers show
 * and hide them. The fixture places a recording root in a navigation controller, puts that in a
 * tab bar controller beside a second recorder, and lets the recorders share one log. A test
 * performs an action, lets time run where a transition or a delayed appearance needs it, and
 * compares the entries added since the last take(). Tests that don't care about the start-up
 * entries discard them with a first take(). Bar contents, parent links and completion blocks are
 * checked along the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controller/RecordingController.h"

namespace {

using Log = std::vector<std::string>;
using uitest::RecordingController;

class AppearanceTest : public testenv::Test {
protected:
    void SetUp() override {
        nav = ui::NavigationController::withRoot(root);
        other = std::make_shared<RecordingController>("other", log);
        // The navigation controller takes index 0, the tab selected at the start; the other
        // recorder takes index 1.
        tabs->setViewControllers({nav, other});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        runFor(0.1);  // the window's root appears on the next turn
    }
    // The log since the last call.
    Log take() {
        // Copies from mark to the end. After start-up the log holds 3 entries: the first call
        // returns them and sets mark to 3, and a second call straight after returns an empty list.
        Log out(log->begin() + mark, log->end());
        mark = log->size();
        return out;
    }

    // Must be declared before root, whose initialiser copies this pointer; members are initialised
    // in declaration order.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    // How many log entries take() has already handed out.
    size_t mark = 0;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<RecordingController> root = std::make_shared<RecordingController>("root", log);
    std::shared_ptr<RecordingController> other;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
};

TEST_F(AppearanceTest, RootOfTheSelectedTabAppearsOnceWithTheWindow) {
    EXPECT_EQ(take(), (Log{"root:load", "root:willAppear", "root:didAppear"}));
    EXPECT_TRUE(root->isVisible());
    // The unselected tab must not have built its view yet.
    EXPECT_FALSE(other->isViewLoaded());
    // The navigation controller sits between root and the tabs, so this lookup has to reach past
    // the direct parent.
    EXPECT_EQ(root->tabBarController(), tabs);
    EXPECT_EQ(root->navigationController(), nav);
}

struct TransitionCase {
    const char* name;
    bool animated;
};

// Runs the same expectations with and without animation: the callback order must not depend on it.
class AppearanceTransitionTest : public AppearanceTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(AppearanceTransitionTest, PushAndPop) {
    bool animated = GetParam().animated;
    take();
    auto detail = std::make_shared<RecordingController>("detail", log);
    nav->pushViewController(detail, animated);
    // Gives the animated case time to finish, so both variants can be compared with the same
    // complete log.
    runFor(1);
    EXPECT_EQ(take(), (Log{"detail:load", "root:willDisappear", "detail:willAppear", "root:didDisappear",
                           "detail:didAppear"}));
    // The recorders set no title, so the bar's title is empty and the back button shows its
    // default text.
    EXPECT_EQ(nav->navigationBar()->title(), "");
    EXPECT_TRUE(nav->navigationBar()->backButton());
    EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), std::string("‹ ") + "返回");

    EXPECT_EQ(nav->popViewControllerAnimated(animated), detail);
    runFor(1);
    // There is no "root:load" here: root kept its view while it was covered.
    EXPECT_EQ(take(), (Log{"detail:willDisappear", "root:willAppear", "detail:didDisappear", "root:didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(detail->parentViewController());
}

TEST_P(AppearanceTransitionTest, PresentDismissTellPresenter) {
    bool animated = GetParam().animated;
    take();
    auto modal = std::make_shared<RecordingController>("modal", log);
    int presentedCompletions = 0, dismissedCompletions = 0;
    root->presentViewController(modal, animated, [&] { ++presentedCompletions; });
    // Checked for the animated case alone; without animation the test leaves open whether the
    // completion runs at once or later.
    if (animated) {
        EXPECT_EQ(presentedCompletions, 0);  // not yet on screen
    }
    runFor(1);
    EXPECT_EQ(presentedCompletions, 1);
    EXPECT_EQ(take(), (Log{"modal:load", "root:willDisappear", "modal:willAppear", "root:didDisappear",
                           "modal:didAppear"}));
    EXPECT_EQ(modal->presentingViewController(), tabs);  // the root-most controller presents
    EXPECT_EQ(tabs->presentedViewController(), modal);
    EXPECT_EQ(modal->view()->window(), window);
    EXPECT_EQ(modal->view()->frame(), window->bounds());

    // Dismissal is asked of the modal itself, although the tabs present it.
    modal->dismissViewControllerAnimated(animated, [&] { ++dismissedCompletions; });
    runFor(1);
    EXPECT_EQ(dismissedCompletions, 1);
    // The screen under the modal hears that it is back.
    EXPECT_EQ(take(), (Log{"modal:willDisappear", "root:willAppear", "modal:didDisappear", "root:didAppear"}));
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_FALSE(modal->view()->superview());
}

INSTANTIATE_TEST_SUITE_P(Animation, AppearanceTransitionTest,
                         ::testing::Values(TransitionCase{"plain", false}, TransitionCase{"animated", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppearanceTest, SwitchingTabsAndPushingWithHiddenBottomBar) {
    take();
    tabs->setSelectedIndex(1);
    // No time is run in between, so a tab switch must deliver all its callbacks before
    // setSelectedIndex returns. Unlike in a push, the new view loads after root:willDisappear.
    EXPECT_EQ(take(), (Log{"root:willDisappear", "other:load", "other:willAppear", "root:didDisappear",
                           "other:didAppear"}));
    tabs->setSelectedIndex(0);
    take();
    auto detail = std::make_shared<RecordingController>("detail", log);
    // Set before the push; the tab bar must be hidden when the unanimated push returns and shown
    // again after the pop.
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    nav->popToRootViewControllerAnimated(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

TEST_F(AppearanceTest, TabBarLayoutOrderAndBadges) {
    auto bar = tabs->tabBar();
    // The bar takes the bottom 49 points: y = 568 - 49 = 519.
    EXPECT_EQ(bar->frame(), ui::Rect(0, 568 - 49, 320, 49));
    const auto& subviews = bar->subviews();
    // One background view, then one button for each of the two tabs, in tab order.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], bar->backgroundImageView());
    auto firstTab = std::dynamic_pointer_cast<ui::TabBarButton>(subviews[1]);
    ASSERT_TRUE(firstTab);
    EXPECT_EQ(firstTab->item(), nav->tabBarItem());
    EXPECT_TRUE(firstTab->isControl());
    EXPECT_TRUE(firstTab->isSelected());
    // Set on the controller's item and read back through the bar's button, so the change has to
    // reach the button.
    other->tabBarItem()->setBadgeValue(std::to_string(3L));
    EXPECT_EQ(*std::static_pointer_cast<ui::TabBarButton>(subviews[2])->item()->badgeValue(), "3");
}

}  // namespace

namespace {

TEST_F(AppearanceTest, APagePlacedByAPagerAppearsToo) {
    take();
    auto page = std::make_shared<uitest::RecordingController>("page", log);
    root->addChildViewController(page);
    root->view()->addSubview(page->view());
    // Completes the sequence a pager goes through: add the child, add its view, then report the
    // move.
    page->didMoveToParentViewController(root);
    runFor(0.1);
    EXPECT_EQ(take(), (Log{"page:load", "page:willAppear", "page:didAppear"}));
    // Covered by a modal, the page goes away and comes back with its parent.
    auto modal = std::make_shared<ui::ViewController>();
    // This modal is a plain controller, so it adds no entries of its own. Presenting and
    // dismissing are both unanimated, and the single take() below covers the two together.
    root->presentViewController(modal, false);
    modal->dismissViewControllerAnimated(false);
    // In each of the four phases the parent is told before its child.
    EXPECT_EQ(take(), (Log{"root:willDisappear", "page:willDisappear", "root:didDisappear", "page:didDisappear",
                           "root:willAppear", "page:willAppear", "root:didAppear", "page:didAppear"}));
}

// A container that shares its appearance with one chosen child only.
class OneChildContainer : public RecordingController {
public:
    using RecordingController::RecordingController;
    // Weak, so the choice does not keep the child alive; unset or expired, it yields an empty list
    // below.
    std::weak_ptr<ui::ViewController> shown;
    std::vector<std::shared_ptr<ui::ViewController>> childrenForAppearance() const override {
        auto s = shown.lock();
        if (!s) return {};
        return {s};
    }
};

TEST_F(AppearanceTest, AChildAddedOnScreenAppearsOnlyIfItsParentSharesIt) {
    auto container = std::make_shared<OneChildContainer>("container", log);
    root->addChildViewController(container);
    root->view()->addSubview(container->view());
    runFor(0.1);
    take();
    auto shown = std::make_shared<RecordingController>("shown", log);
    auto kept = std::make_shared<RecordingController>("kept", log);
    // Chosen before either child is added, so the choice already stands when they come on screen.
    container->shown = shown;
    for (auto& c : {shown, kept}) {
        container->addChildViewController(c);
        container->view()->addSubview(c->view());
    }
    runFor(0.1);
    // Both views load because view() is called for each child, but "kept" gets no appearance
    // callbacks.
    EXPECT_EQ(take(), (Log{"shown:load", "kept:load", "shown:willAppear", "shown:didAppear"}));
}

}  // namespace
