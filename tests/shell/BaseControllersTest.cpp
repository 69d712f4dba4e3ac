/*
 * Exercises the shared screen helpers against a real window: error alerts, queue helpers, progress
 * overlays and toasts, table layout, banners, storyboard look-ups and frame animation. The fixture
 * installs a delegate whose window is key and visible, and the tests that lay out controllers or
 * show a banner work in that window. Time passes through runFor and runUntil, so checks made
 * without either between them demand an immediate effect, while the others bracket a moment from
 * both sides.
 */
#include <gtest/gtest.h>

#include "app/shell/StoryBoardUtilities.h"
#include "app/shell/TQBaseTC.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/TQCustom.h"
#include "app/shell/TQShareView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Supplies nothing but the window, which stays reachable as a field so that tests can set its root
// controller and compare it with a banner's superview.
class WindowDelegate : public ui::ApplicationDelegate {
public:
    std::shared_ptr<ui::Window> window() const override { return window_; }
    std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
};

class BaseControllersTest : public testenv::Test {
protected:
    void SetUp() override {
        delegate = std::make_shared<WindowDelegate>();
        ui::Application::shared()->setDelegate(delegate);
        delegate->window_->makeKeyAndVisible();
    }
    std::shared_ptr<WindowDelegate> delegate;
};

TEST_F(BaseControllersTest, FilterErrorPassesSuccessAndShowsOneAlertForAnError) {
    auto vc = std::make_shared<TQBaseVC>();
    // The two helpers answer in opposite senses: filterError is true when there is no error and
    // the caller may go on, alertError is false when there was nothing to show.
    EXPECT_TRUE(vc->filterError(std::nullopt));
    EXPECT_FALSE(vc->alertError(std::nullopt));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    EXPECT_FALSE(vc->filterError(fnd::Error(1, "test", "网络不给力")));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(alerts[0]->title());
    // The screens say the backend's failures in Chinese; an unknown one gets the general text.
    EXPECT_EQ(alerts[0]->message(), "操作失败，请稍后再试");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
}

TEST_F(BaseControllersTest, QueueHelpersRunOnTheMainQueueAtTheirTime) {
    EXPECT_NEAR(TQBaseVC::delayForSecs(0.5f), 0.5, 1e-9);
    // A negative delay is clamped to zero instead of lying in the past.
    EXPECT_EQ(TQBaseVC::delayForSecs(-1.f), 0);
    double start = fnd::Clock::shared().now();
    // Stays negative until the block has run, so the check at 0.49 seconds can tell "not yet" from
    // any real clock time.
    double ranAt = -1;
    bool onMain = false;
    TQBaseVC::runAfterSecs(0.5f, [&] {
        ranAt = fnd::Clock::shared().now();
        onMain = fnd::RunLoop::main().isMainThread();
    });
    // 0.49 and then 0.02 seconds end at 0.51, so the block has to run between the two checks; the
    // recorded time then pins it to 0.5.
    runFor(0.49);
    EXPECT_LT(ranAt, 0);
    runFor(0.02);
    EXPECT_NEAR(ranAt - start, 0.5, 1e-6);
    EXPECT_TRUE(onMain);

    // Atomic because the global queue's block may run on another thread; ranMain is a plain bool
    // because its block runs on the main loop, the thread that reads it.
    std::atomic<bool> ranGlobal{false};
    bool ranMain = false;
    TQBaseVC::runInGlobalQueue([&] { ranGlobal = true; });
    TQBaseVC::runInMainQueue([&] { ranMain = true; });
    EXPECT_FALSE(ranMain) << "queued, never inline";
    EXPECT_TRUE(runUntil([&] { return ranGlobal.load() && ranMain; }));
}

TEST_F(BaseControllersTest, ProgressToastAndNetworkIndicator) {
    auto vc = std::make_shared<TQBaseVC>();
    vc->showNetworkIndicator();
    EXPECT_TRUE(ui::Application::shared()->isNetworkActivityIndicatorVisible());
    vc->hideNetworkIndicator();
    EXPECT_FALSE(ui::Application::shared()->isNetworkActivityIndicatorVisible());
    vc->showProgress();
    EXPECT_TRUE(kinds::ProgressHud::top(vc->view()));
    vc->hideProgress();
    // Gives the hidden progress overlay time to leave the view, so that the topmost hud found next
    // is the toast.
    runFor(1);
    vc->showHUDText("已复制");
    auto toast = kinds::ProgressHud::top(vc->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->labelText(), "已复制");
    EXPECT_EQ(toast->margin(), 10);
    runFor(2.5);
    EXPECT_FALSE(toast->superview()) << "removed once hidden";
}

// Overrides nothing, so the layout and the row count tested below are those of the base class.
class PlainTable : public TQBaseTC {};

TEST_F(BaseControllersTest, TableStopsAboveTheTabBarOnlyAtTheRootOfItsStack) {
    // depth says where the table sits: 0 is directly in the tabs or window without a navigation
    // controller, 1 is the root of a stack, 2 is pushed over another controller. lessHeight is how
    // much shorter than its view the table must be.
    struct Case {
        const char* name;
        bool inTabs;
        int depth;
        double lessHeight;
    };
    const Case cases[] = {{"root of a stack in tabs", true, 1, 49},
                          {"pushed in tabs", true, 2, 0},
                          {"alone in tabs", true, 0, 49},
                          {"no tab bar", false, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<PlainTable>();
        std::shared_ptr<ui::ViewController> tabChild = table;
        if (c.depth > 0) {
            auto nav = ui::NavigationController::withRoot(c.depth == 1 ? std::shared_ptr<ui::ViewController>(table)
                                                                       : std::make_shared<ui::ViewController>());
            if (c.depth == 2) nav->pushViewController(table, false);
            // From here on the stack stands in for the table, as the tab's child or, without tabs,
            // as the window's root.
            tabChild = nav;
        }
        auto tabs = std::make_shared<ui::TabBarController>();
        if (c.inTabs) {
            tabs->setViewControllers({tabChild});
            delegate->window_->setRootViewController(tabs);
        } else {
            delegate->window_->setRootViewController(tabChild);
        }
        // Lets the layout settle before frames are read.
        runFor(0.5);
        auto view = table->view();
        EXPECT_EQ(table->tableView()->superview(), view);
        EXPECT_DOUBLE_EQ(table->tableView()->frame().height(), view->bounds().height() - c.lessHeight);
        EXPECT_EQ(table->numberOfRowsInSection(*table->tableView(), 0), 0);
        // dataSource gives access to the controller's own list, so the row count follows the push
        // at once, without a reload.
        table->dataSource().push_back(fnd::Value("a"));
        EXPECT_EQ(table->numberOfRowsInSection(*table->tableView(), 0), 1);
    }
}

TEST_F(BaseControllersTest, WindowBannerGoesAfterASecondOrAtOnceWhenTouched) {
    auto banner = TQShareView::showNotificationViewWithTitle("新提醒", "有人评论了你", 3);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview(), delegate->window_);
    EXPECT_EQ(banner->titleFont().pointSize(), 22);
    EXPECT_EQ(banner->subtitleFont().pointSize(), 16);
    EXPECT_EQ(banner->style(), 3);
    // The banner slides in, then stays for a second. At slide + 0.9 it must still show; 0.2 more
    // passes the second (1.1), and another slide duration lets it move out before the superview is
    // checked.
    runFor(kinds::BannerNotification::kSlideDuration + 0.9);
    EXPECT_TRUE(banner->isShowing());
    runFor(0.2 + kinds::BannerNotification::kSlideDuration);
    EXPECT_FALSE(banner->superview());

    // Held weakly so that the test doesn't keep the banner alive. The loop isn't run between the
    // tap and the check, so touching must remove and release it in the same call.
    std::weak_ptr<kinds::BannerNotification> touched = TQShareView::showNotificationViewWithTitle("NOTICE", "删除成功", 0);
    runFor(0.4);
    ASSERT_TRUE(ui::TouchSimulator::tap(delegate->window_, {160, 30}));
    EXPECT_TRUE(touched.expired()) << "gone at once, nothing keeps it";

    ui::Application::shared()->setDelegate(nullptr);
    EXPECT_FALSE(TQShareView::showNotificationViewWithTitle("NOTICE", "x", 0)) << "no window, no banner";
}

TEST_F(BaseControllersTest, ProgressBarFollowsItsParentAndLeavesWhenHidden) {
    TQShareView share;
    share.progressViewInitWithFrame(ui::Rect(0, 0, 320, 2), ui::Color::rgb(35, 203, 54));
    auto parent = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 100));
    share.showProgress(parent);
    EXPECT_TRUE(share.progressView()->isAnimating());
    parent->setFrame(ui::Rect(0, 0, 640, 100));
    // Doubling the parent's width from 320 to 640 must carry over to the bar without running the
    // loop, while its y stays 0.
    EXPECT_EQ(share.progressView()->frame().width(), 640);
    EXPECT_EQ(share.progressView()->frame().y(), 0);
    share.hiddenProgress();
    EXPECT_FALSE(share.progressView()->isAnimating());
    EXPECT_FALSE(share.progressView()->superview());
}

// The class name doubles as the scene's identifier: the look-up by type passes no name, so it must
// match the one the scene is added under.
struct Detail : ui::ViewController {
    static constexpr const char* kClassName = "TQActivityDetailsViewController";
    std::string className() const override { return kClassName; }
};

TEST_F(BaseControllersTest, StoryboardControllersByClassOrByName) {
    auto board = ui::Storyboard::define("TQActivityDetail");
    board->addScene(Detail::kClassName, [] { return std::make_shared<Detail>(); });
    auto byClass = StoryBoardUtilities::viewControllerForStoryboardName<Detail>("TQActivityDetail");
    auto byName = StoryBoardUtilities::viewControllerForStoryboardName("TQActivityDetail", "TQActivityDetailsViewController");
    ASSERT_TRUE(byClass);
    ASSERT_TRUE(byName);
    // The scene's factory builds a new controller for each look-up, so the two differ as objects
    // but share an identifier.
    EXPECT_NE(byClass, byName);
    EXPECT_EQ(byClass->storyboardIdentifier(), byName->storyboardIdentifier());
    EXPECT_FALSE(StoryBoardUtilities::viewControllerForStoryboardName("TQActivityDetail", "Nope"));
    EXPECT_FALSE(StoryBoardUtilities::viewControllerForStoryboardName("Nope", "TQActivityDetailsViewController"));
}

TEST_F(BaseControllersTest, HeadwearFramesPlayATenthOfASecondEachForEver) {
    std::vector<ui::ImagePtr> frames;
    for (int i = 0; i < 9; ++i)
        frames.push_back(ui::Image::draw({10, 10}, 2, [](ui::GraphicsContext&) {}));
    ui::ImageView view(ui::Rect(0, 0, 40, 40));
    avatarTagStartAnimationWithImageArray(view, frames);
    EXPECT_TRUE(view.isAnimating());
    // Nine frames at a tenth of a second each make one round of 0.9 seconds. A repeat count of 0
    // means endless, and the 10 seconds run below cover about eleven rounds.
    EXPECT_NEAR(view.animationDuration(), 0.9, 1e-12);
    EXPECT_EQ(view.animationRepeatCount(), 0);
    runFor(10);
    EXPECT_TRUE(view.isAnimating()) << "repeats without end";

    // Without frames there is no round to play, so the animation must not start at all.
    ui::ImageView empty(ui::Rect(0, 0, 40, 40));
    avatarTagStartAnimationWithImageArray(empty, {});
    EXPECT_FALSE(empty.isAnimating());
}

}  // namespace
