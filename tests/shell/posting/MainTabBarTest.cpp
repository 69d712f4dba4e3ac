/*
 * Checks the main tab bar controller: its layout and touch areas, double taps, and the banners and
 * progress bar that report on channel creation and posting. The fixture class puts a controller
 * with four empty screens into the window, counts refresh notifications and turns the visible
 * banners into strings. The tests then post notifications, tap, or call textViewFinishEdited, with
 * failures injected into the backend service where needed. Banners and animations run over time,
 * so runFor or runUntil has to pass before their end can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/model/TQCustomUser.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/kinds/banner/BannerNotification.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/shell/posting/PostingFixture.h"

namespace postingtest {
namespace {

using ui::Rect;

class MainTabBarTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        center->addObserver(this, TQMainTabBarViewController::kDoubleClickNotification,
                            [this](const fnd::Notification&) { ++refreshes; });
    }
    // The observer's block holds a plain pointer to this fixture, so it has to be removed before
    // the object goes away; a later notification would otherwise write into freed memory.
    void TearDown() override { center->removeObserver(this); }

    std::shared_ptr<TQMainTabBarViewController> showTabs() {
        std::vector<std::shared_ptr<ui::ViewController>> roots;
        for (int i = 0; i < 4; ++i) roots.push_back(std::make_shared<ui::ViewController>());
        auto tabs = TQMainTabBarViewController::make(roots);
        // Takes over the current screen size, because one test changes the width before calling
        // this. The layout is forced at the end so that callers can read final frames.
        window->setFrame(ui::Screen::mainScreen()->bounds());
        window->setRootViewController(tabs);
        runFor(0.1);
        tabs->tabBar()->layoutIfNeeded();
        return tabs;
    }

    // The banners on the controller's view, oldest first: (title, subtitle, style).
    static std::vector<std::string> banners(const std::shared_ptr<TQMainTabBarViewController>& tabs) {
        // A banner becomes one string, such as "SUCCESS/频道创建成功/2", so a whole list can be compared
        // at once. The styles seen here are 0 for a notice, 1 for a failure and 2 for a success.
        std::vector<std::string> out;
        for (auto& sub : tabs->view()->subviews())
            if (auto b = std::dynamic_pointer_cast<kinds::BannerNotification>(sub))
                out.push_back(b->title() + "/" + b->subtitle() + "/" + std::to_string(b->style()));
        return out;
    }

    std::shared_ptr<fnd::NotificationCenter> center = fnd::NotificationCenter::defaultCenter();
    int refreshes = 0;
};

TEST_F(MainTabBarTest, FiveSlotsRaisedComposeInTheMiddleRedDotOnProfile) {
    struct Case {
        double width;
        Rect dot;
    };
    for (const auto& c : std::vector<Case>{{320, Rect(301, 10, 8, 8)}, {375, Rect(353, 10, 8, 8)}}) {
        ui::Screen::mainScreen()->setSize({c.width, 568});
        auto tabs = showTabs();
        auto bar = tabs->mainTabBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(TQShareParam::shareInstance()->mainTbaBar(), bar);
        const double slot = c.width / 5;
        const auto& buttons = bar->buttons();
        ASSERT_EQ(buttons.size(), 4u);
        // Slot 2 is left out for the compose button. At a width of 320 a slot is 64 points wide,
        // so the tab buttons start at 0, 64, 192 and 256.
        const int slots[] = {0, 1, 3, 4};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->frame(), Rect(slot * slots[i], 0, slot, 49)) << i;
        EXPECT_EQ(tabs->addButton()->frame(), Rect(c.width / 2 - 28, -11, 56, 56));
        ASSERT_TRUE(tabs->dotImageView());
        EXPECT_EQ(tabs->dotImageView()->frame(), c.dot);
        EXPECT_EQ(tabs->progressView()->frame(), Rect(0, 0, c.width, 2));

        // Background, tab buttons, compose button, progress bar, red dot.
        const auto& subs = bar->subviews();
        // Gives a view's place among the bar's subviews. Later subviews are drawn over earlier
        // ones, so the comparisons below fix what covers what, with the red dot on top.
        auto index = [&](const std::shared_ptr<ui::View>& v) { return std::find(subs.begin(), subs.end(), v) - subs.begin(); };
        auto background = std::dynamic_pointer_cast<ui::ImageView>(subs.front());
        ASSERT_TRUE(background);
        EXPECT_EQ(background->image(), ui::Image::named("tab_bg"));
        // The picture begins 15 points above the bar and is 64 high, so it ends exactly at the
        // bar's lower edge, 49.
        EXPECT_EQ(background->frame(), Rect(0, -15, c.width, 64));
        EXPECT_LT(index(buttons.back()), index(tabs->addButton()));
        EXPECT_LT(index(tabs->addButton()), index(tabs->progressView()));
        EXPECT_LT(index(tabs->progressView()), index(tabs->dotImageView()));

        // Images and tint.
        EXPECT_EQ(bar->tintColor(), ui::Color::rgb(35, 203, 54));
        EXPECT_EQ(bar->selectedTint(), ui::Color::rgb(35, 203, 54));
        EXPECT_EQ(tabs->viewControllers()[3]->tabBarItem()->selectedImage(), ui::Image::named("tab_icon_mine_selected"));
        EXPECT_EQ(tabs->viewControllers()[0]->tabBarItem()->image(), ui::Image::named("tab_icon_dynamic_default"));

        // The raised part above the bar takes touches: a touch down there opens the composer.
        const double barTop = 568 - 49;
        // The bar starts at 519, and the button reaches 11 points above it, to 508. The touch at
        // 511 thus lies outside the bar's own bounds but on the button. The point 40 to the left
        // misses it, as the button is only 28 points wide on each side of the middle.
        EXPECT_EQ(window->hitTest(ui::Point(c.width / 2, barTop - 8), nullptr), tabs->addButton());
        EXPECT_NE(window->hitTest(ui::Point(c.width / 2 - 40, barTop - 8), nullptr), tabs->addButton());
        auto touch = ui::TouchSimulator::touchDown(window, ui::Point(c.width / 2, barTop - 8));
        // The composer opens on touch down, before the finger is lifted. The touch is still ended,
        // and the composer closed, so that the next width starts afresh.
        EXPECT_TRUE(tabs->activityPopupView());
        ui::TouchSimulator::touchUp(window, touch);
        tabs->activityPopupView()->touchDown();
        runFor(1);
    }
    ui::Screen::mainScreen()->setSize({320, 568});
}

TEST_F(MainTabBarTest, AVerifiedPhoneGetsNoRedDot) {
    // Set before the controller is built, because the dot is then not created at all and
    // dotImageView() gives null.
    me->set("mobilePhoneVerified", true);
    auto tabs = showTabs();
    EXPECT_FALSE(tabs->dotImageView());
}

TEST_F(MainTabBarTest, DoubleTapOnActivityTabRefreshesOnceOtherTabsDoNothing) {
    auto tabs = showTabs();
    // Starts on another tab, so the double tap has to switch and refresh in one go. The two taps
    // together may count as one refresh only.
    tabs->setSelectedIndex(2);
    const auto& buttons = tabs->tabBar()->buttons();
    ASSERT_TRUE(ui::TouchSimulator::doubleTap(buttons[0]));
    runFor(0.5);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    ASSERT_TRUE(ui::TouchSimulator::doubleTap(buttons[1]));
    runFor(0.5);
    // The count stays at 1 from before: a double tap on the second tab selects it and sends no
    // refresh.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(MainTabBarTest, ChannelCreationsShowOneBannerEachDespiteReappearing) {
    auto tabs = showTabs();
    // If observers were added on every appearance, three returns would leave several of them, and
    // one notification would show several banners.
    for (int i = 0; i < 3; ++i) {  // a full-screen modal screen comes and goes
        tabs->beginAppearanceTransition(false, false);
        tabs->endAppearanceTransition();
        tabs->beginAppearanceTransition(true, false);
        tabs->endAppearanceTransition();
    }
    struct Case {
        const char* notification;
        std::string banner;
    };
    for (const auto& c : std::vector<Case>{{"CHANNEL_CREATE_ING", "NOTICE/频道创建中.../0"},
                                           {"CHANNEL_CREATE_SUCCESS", "SUCCESS/频道创建成功/2"},
                                           {"CHANNEL_CREATE_FAILURE", "FAILURE/频道创建失败/1"}}) {
        // The extra entry must not change the banner: its text depends on the notification's name
        // alone.
        center->post(c.notification, {}, {{"channel_error_key", "ignored"}});
        EXPECT_EQ(banners(tabs), std::vector<std::string>{c.banner}) << c.notification;
        EXPECT_EQ(tabs->currentBanner()->titleFont(), ui::Font::boldSystemFont(22));
        EXPECT_EQ(tabs->currentBanner()->dismissalDelay(), 1.0);
        runFor(2);  // slid in, shown a second, slid out
        EXPECT_TRUE(banners(tabs).empty()) << c.notification;
    }
    center->post("tabbar_progress_animation");
    EXPECT_TRUE(tabs->progressView()->isAnimating());
    // Started twice but stopped once: the bar keeps no count of the jobs under way, so a single
    // stop ends it for all of them.
    center->post("tabbar_progress_animation");
    center->post("tabbar_progress_stop");
    EXPECT_FALSE(tabs->progressView()->isAnimating()) << "the first to finish stops the shared bar";

    // Touching a banner takes it away at once.
    center->post("CHANNEL_CREATE_ING");
    // Gives the banner time to slide in, so that the tap meets it at its place on the screen.
    runFor(0.4);
    ASSERT_TRUE(ui::TouchSimulator::tap(tabs->currentBanner()));
    EXPECT_TRUE(banners(tabs).empty());
    EXPECT_FALSE(tabs->currentBanner());

    // Gone with the controller: nothing observes any more.
    std::weak_ptr<TQMainTabBarViewController> weak = tabs;
    // The window and the local variable both own the controller, so both have to let go before the
    // weak pointer can run out. A zero observer count then shows that its notifications were given
    // up with it.
    window->setRootViewController(std::shared_ptr<ui::ViewController>());
    tabs.reset();
    runFor(1);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(center->observerCount("CHANNEL_CREATE_ING"), 0u);
}

// Sending switches to the first tab, starts the progress bar and shows a notice. The outcome adds
// a second banner, and only a success sends the refresh.
TEST_F(MainTabBarTest, APostSwitchesToTheActivityTabAndEndsInItsOutcomeBanner) {
    struct Case {
        const char* what;
        const char* failingKind;  // injected failure, or none
        std::vector<std::string> banners;
        int refreshes;
    };
    for (const auto& c : std::vector<Case>{
             {"saved", nullptr, {"NOTICE/动态发送中.../0", "SUCCESS/动态发送成功/2"}, 1},
             {"save fails", "records.save", {"NOTICE/动态发送中.../0", "FAILURE/动态发送失败/1"}, 0},
             {"photo upload fails", "files", {"NOTICE/动态发送中.../0", "FAILURE/动态发送失败/1"}, 0},
             {"unreachable", "", {"NOTICE/动态发送中.../0", "FAILURE/动态发送失败/1"}, 0}}) {
        refreshes = 0;
        auto tabs = showTabs();
        tabs->setSelectedIndex(2);
        // Three settings share one pointer: null injects nothing, an empty string makes the
        // service unreachable, and other text names the kind of request that fails next.
        if (c.failingKind && *c.failingKind) service->faults().failNext(backend::errc::kInternal, c.failingKind);
        if (c.failingKind && !*c.failingKind) service->faults().setUnreachable(true);
        TQActivityObject object;
        object.setActivityContent("今天天气很好");
        object.setImageType(3);
        // The upload blocks: its failure comes back before the call returns.
        const bool blocking = std::string(c.what) == "photo upload fails";
        if (blocking) {
            // Type 0 together with a photo is what makes the post upload a file; with theme 3 the
            // injected "files" failure would not be met.
            object.setImageType(0);
            object.setActivityPhoto(ui::Image::filled({100, 100}, 1, ui::Color::red()));
        }
        tabs->textViewFinishEdited(object);
        EXPECT_EQ(tabs->selectedIndex(), 0) << c.what << ": the tab changes before the request";
        // Skipped for the blocking upload, because its failure banner is already there and the
        // progress bar has stopped by the time the call returns.
        if (!blocking) {
            EXPECT_TRUE(tabs->progressView()->isAnimating()) << c.what;
            EXPECT_EQ(banners(tabs), std::vector<std::string>{"NOTICE/动态发送中.../0"}) << c.what;
        }
        // The bar stopping marks the end of the request, so waiting for it avoids a fixed delay.
        // Both banners are still on the view then, the notice first.
        ASSERT_TRUE(runUntil([&] { return !tabs->progressView()->isAnimating(); })) << c.what;
        EXPECT_EQ(banners(tabs), c.banners) << c.what;
        EXPECT_EQ(refreshes, c.refreshes) << c.what;
        if (c.refreshes) {
            // The sending banner was moved out of sight at once.
            auto first = std::dynamic_pointer_cast<kinds::BannerNotification>(tabs->view()->subviews()[tabs->view()->subviews().size() - 2]);
            ASSERT_TRUE(first);
            EXPECT_EQ(first->presentation(), kinds::BannerNotification::Presentation::FromBottom);
        }
        // Faults belong to the shared service, so they are cleared before the next case; an
        // unreachable service would otherwise fail that one too.
        service->faults().clear();
        runFor(3);
    }
}

}  // namespace
}  // namespace postingtest
