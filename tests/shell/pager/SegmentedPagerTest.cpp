/*
 * Drives a bar of title buttons linked to a container that scrolls sideways through one page per
 * title. PagerScreen wires the two together as a tab root would. A tap runs from the bar to its
 * delegate, then to the indicator and last to the container, while a swipe starts in the container
 * and ends in the bar's selection and the delegate. Pages write their appearance calls to one
 * shared log, and runFor moves time on so that animations and deceleration can finish.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/YVSegmentViewButtonView.h"
#include "app/shell/YVSegmentViewSubview.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;
using Log = std::shared_ptr<std::vector<std::string>>;

// All pages share one log, so its entries show the order of calls between pages as well as within
// one.
class Page : public ui::ViewController {
public:
    Page(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) {}
    void viewWillAppear(bool) override { log_->push_back(name_ + ":willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ":didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ":willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ":didDisappear"); }

private:
    std::string name_;
    Log log_;
};

// Counts what the bar reports; notes the selected id each report sees.
class BarDelegate : public YVSegmentViewButtonDelegate {
public:
    // Weak, because the bar is given this delegate and the delegate should not own the bar in
    // return. The bar must still be alive when it reports, as the lock result is used unchecked.
    std::weak_ptr<YVSegmentViewButtonView> bar;
    std::vector<int64_t> changes;
    std::vector<int> rightPresses;
    // Reads the selection during the call, so an expected 101 proves that the bar had switched its
    // selected id before it reported.
    void doAfterViewChanged() override { changes.push_back(bar.lock()->scrollViewSelectedButtonId()); }
    void segmentViewButton(YVSegmentViewButtonView&, const std::shared_ptr<ui::Button>& right) override {
        // The tag is copied at the time of the report, so the list shows whether the toggle came
        // before the delegate was told.
        rightPresses.push_back(right->tag());
    }
};

// Counts loadData calls instead of loading. The count goes up after scrolls started by code too,
// which the delegate is not told about.
class CountingContainer : public YVSegmentViewSubview {
public:
    using YVSegmentViewSubview::YVSegmentViewSubview;
    int loads = 0;
    void loadData() override { ++loads; }
};

// A tab root as the activity and channel tabs build it: bar at (0, 20), pages below it.
class PagerScreen : public ui::ViewController {
public:
    PagerScreen(std::vector<std::string> titles, Log log) : titles_(std::move(titles)), log_(std::move(log)) {}
    std::shared_ptr<YVSegmentViewButtonView> bar;
    std::shared_ptr<CountingContainer> container;
    std::shared_ptr<BarDelegate> delegate = std::make_shared<BarDelegate>();
    std::vector<std::shared_ptr<ui::ViewController>> pages;
    // Must be set before the view loads, because viewDidLoad hands it to the bar once.
    int64_t category = 0;

    void viewDidLoad() override {
        bar = std::make_shared<YVSegmentViewButtonView>(Rect(0, 20, 320, 44));
        // The height left between the bar's bottom edge at 64 and the lowest 49 points is 568 - 64
        // - 49 = 455, the page height the tests expect.
        container = std::make_shared<CountingContainer>(Rect(0, 64, 320, 568 - 64 - 49));
        // The bar and the container are linked both ways before either is initialised. Titles,
        // button width and pictures are likewise set before buttonViewInit, and the pages before
        // viewsInit.
        bar->setSvSubview(container);
        container->setSvButtonView(bar);
        delegate->bar = bar;
        bar->setDelegate(delegate);
        bar->setSegmentCategory(category);
        // The painted test looks for this red to find the indicator.
        bar->setSelectedImage(ui::Image::filled({80, 2}, 2, ui::Color::red()));
        bar->setButtonWidth(80);
        bar->setButtonNameArr(titles_);
        bar->setButtonImage1(ui::Image::filled({20, 30}, 2, ui::Color::blue()));
        bar->setButtonImage2(ui::Image::filled({20, 30}, 2, ui::Color::green()));
        bar->buttonViewInit();
        for (auto& t : titles_) pages.push_back(std::make_shared<Page>(t, log_));
        container->setViewArr(pages);
        container->viewsInit();
        view()->addSubview(bar);
        view()->addSubview(container);
    }

private:
    std::vector<std::string> titles_;
    Log log_;
};

class SegmentedPagerTest : public testenv::Test {
protected:
    // Each call builds a new screen with its own delegate and counters, so loops over cases start
    // afresh. The category is set before the window takes the screen as its root, and the log is
    // cleared at the end to drop the first page's own appearance.
    void show(std::vector<std::string> titles = {"全球", "同城"}, int64_t category = 0) {
        screen = std::make_shared<PagerScreen>(std::move(titles), log);
        screen->category = category;
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        runFor(0.1);
        log->clear();
    }
    // Drags at y 300, inside the container, which spans 64 to 519. Ending left of the start moves
    // to the next page, ending right of it to the previous one. The two seconds cover deceleration
    // or springing back.
    void swipePages(double fromX, double toX) {
        ui::TouchSimulator::drag(window, {{fromX, 300}, {toX, 300}}, 0.15);
        runFor(2);
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<PagerScreen> screen;
};

TEST_F(SegmentedPagerTest, TitlesCentredIndicatorUnderFirstRightButtonAtEdge) {
    struct Case {
        std::vector<std::string> titles;
        double firstX;
    };
    // The titles are centred in 320 points: two of width 80 start at (320 - 160) / 2 = 80, three
    // at (320 - 240) / 2 = 40.
    for (const auto& c : std::vector<Case>{{{"全球", "同城"}, 80}, {{"关注", "最新", "最热"}, 40}}) {
        show(c.titles);
        for (size_t i = 0; i < c.titles.size(); ++i) {
            // Title ids count up from 100 in title order.
            auto b = screen->bar->titleButton(100 + int64_t(i));
            ASSERT_TRUE(b);
            EXPECT_EQ(b->frame(), Rect(c.firstX + 80.0 * double(i), 0, 80, 44));
            EXPECT_EQ(b->currentTitle(), c.titles[i]);
            EXPECT_EQ(b->isSelected(), i == 0);
        }
        EXPECT_EQ(screen->bar->indicatorView()->frame(), Rect(c.firstX, 42, 80, 2));
        // The button ends at 269 + 43 = 312, 8 points short of the bar's right edge. Its insets
        // below come from the spare room: (44 - 30) / 2 = 7 and (43 - 20) / 2 = 11.5.
        EXPECT_EQ(screen->bar->rightButton()->frame(), Rect(269, 0, 43, 44));
        EXPECT_EQ(screen->bar->rightButton()->tag(), 1);
        // A 20 × 30 picture is centred by the insets.
        EXPECT_EQ(screen->bar->rightButton()->contentEdgeInsets(), (ui::EdgeInsets{7, 11.5, 7, 11.5}));
        EXPECT_EQ(screen->container->contentSize(), (ui::Size{320.0 * double(c.titles.size()), 455}));
        EXPECT_EQ(screen->pages.back()->view()->frame(), Rect(320.0 * double(c.titles.size() - 1), 0, 320, 455));
    }
}

TEST_F(SegmentedPagerTest, TapReportsThenSlidesTheIndicatorThenScrolls) {
    show();
    auto second = screen->bar->titleButton(101);
    ASSERT_TRUE(ui::TouchSimulator::tap(second));
    // No time has passed since the tap, so the report and the new selection come at once, ahead of
    // the animation.
    EXPECT_EQ(screen->delegate->changes, (std::vector<int64_t>{101}));
    EXPECT_EQ(screen->bar->scrollViewSelectedButtonId(), 101);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(screen->bar->titleButton(100)->isSelected());
    EXPECT_EQ(screen->container->contentOffset().x, 0);  // the pages wait for the indicator
    runFor(0.26);
    // The presentation frame is where the indicator is drawn at this moment; it has already
    // reached the second title at 80 + 80 = 160.
    EXPECT_EQ(screen->bar->indicatorView()->presentationFrame(), Rect(160, 42, 80, 2));
    runFor(1);
    EXPECT_EQ(screen->container->contentOffset(), (ui::Point{320, 0}));
    EXPECT_EQ(screen->container->loads, 1);
    // The scroll that the tap started is no swipe: nothing more is reported.
    EXPECT_EQ(screen->delegate->changes, (std::vector<int64_t>{101}));

    // Tapping the selected title does nothing.
    ui::TouchSimulator::tap(second);
    runFor(1);
    EXPECT_EQ(screen->delegate->changes.size(), 1u);
}

TEST_F(SegmentedPagerTest, SwipesReportAfterDecelerationScrollsByCodeDoNot) {
    show();
    swipePages(300, 60);
    EXPECT_EQ(screen->container->contentOffset(), (ui::Point{320, 0}));
    EXPECT_EQ(screen->bar->scrollViewSelectedButtonId(), 101);
    EXPECT_TRUE(screen->bar->titleButton(101)->isSelected());
    EXPECT_FALSE(screen->bar->titleButton(100)->isSelected());
    EXPECT_EQ(screen->bar->indicatorView()->frame(), Rect(160, 42, 80, 2));
    EXPECT_EQ(screen->delegate->changes, (std::vector<int64_t>{101}));
    EXPECT_EQ(screen->container->loads, 1);

    swipePages(20, 260);  // back to the first page
    EXPECT_EQ(screen->bar->scrollViewSelectedButtonId(), 100);
    EXPECT_TRUE(screen->bar->titleButton(100)->isSelected());
    EXPECT_EQ(screen->delegate->changes, (std::vector<int64_t>{101, 100}));

    swipePages(20, 260);  // pulls past the first page and springs back: still reported
    EXPECT_EQ(screen->container->contentOffset(), (ui::Point{0, 0}));
    EXPECT_EQ(screen->delegate->changes, (std::vector<int64_t>{101, 100, 100}));
    EXPECT_TRUE(screen->bar->titleButton(100)->isSelected());

    // Earlier swipes have loaded data as well, so only the difference counts. A scroll by code
    // loads once but neither reports nor moves the selection, which stays at 100 although the
    // second page is showing.
    const int loads = screen->container->loads;
    screen->container->setContentOffset({320, 0}, true);
    runFor(1);
    EXPECT_EQ(screen->container->loads, loads + 1);
    EXPECT_EQ(screen->delegate->changes.size(), 3u);
    EXPECT_EQ(screen->bar->scrollViewSelectedButtonId(), 100);
}

TEST_F(SegmentedPagerTest, OnlyTheVisiblePageAppearsAndChangesMoveIt) {
    // Clears the log after comparing, so each step sees only the calls made since the one before.
    auto expectLog = [&](std::vector<std::string> want) {
        EXPECT_EQ(*log, want);
        log->clear();
    };
    // Built by hand because show() clears the log and would lose the first appearance checked
    // here.
    screen = std::make_shared<PagerScreen>(std::vector<std::string>{"全球", "同城"}, log);
    window->makeKeyAndVisible();
    window->setRootViewController(screen);
    runFor(0.1);
    expectLog({"全球:willAppear", "全球:didAppear"});
    for (auto& p : screen->pages) {
        ASSERT_TRUE(p->parentViewController());
        // A page is not a direct child of the screen: one controller sits between them.
        EXPECT_EQ(p->parentViewController()->parentViewController(), screen);
    }

    ui::TouchSimulator::tap(screen->bar->titleButton(101));
    // All four calls are made during the tap, before the pages scroll; the two seconds that follow
    // add none.
    expectLog({"全球:willDisappear", "同城:willAppear", "全球:didDisappear", "同城:didAppear"});
    runFor(2);
    expectLog({});

    swipePages(20, 260);
    expectLog({"同城:willDisappear", "全球:willAppear", "同城:didDisappear", "全球:didAppear"});
    swipePages(20, 260);  // same page again: nobody is told twice
    expectLog({});

    // The screen's own appearance changes reach just the current page, here the first.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    expectLog({"全球:willDisappear", "全球:didDisappear"});
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    expectLog({"全球:willAppear", "全球:didAppear"});
}

TEST_F(SegmentedPagerTest, RightButtonTogglesUnlessHeldOnTheFirstPage) {
    struct Case {
        int64_t category;
        bool onSecondPage;
        std::vector<int> tagsSeen;  // after two presses
    };
    // The tag starts at 1 and a press flips it, so two presses report 2, then 1. With category 1
    // on the first page it is held, and both presses report 1.
    for (const auto& c : std::vector<Case>{{0, false, {2, 1}}, {0, true, {2, 1}}, {1, false, {1, 1}}, {1, true, {2, 1}}}) {
        SCOPED_TRACE("category " + std::to_string(c.category) + (c.onSecondPage ? " second page" : " first page"));
        show({"全球", "同城"}, c.category);
        if (c.onSecondPage) {
            ui::TouchSimulator::tap(screen->bar->titleButton(101));
            runFor(1);
        }
        auto right = screen->bar->rightButton();
        ui::TouchSimulator::tap(right);
        // The picture follows the tag: picture 2 for tag 2, otherwise picture 1.
        EXPECT_EQ(right->currentImage(), c.tagsSeen[0] == 2 ? screen->bar->buttonImage2() : screen->bar->buttonImage1());
        ui::TouchSimulator::tap(right);
        EXPECT_EQ(screen->delegate->rightPresses, c.tagsSeen);
        EXPECT_EQ(right->currentImage(), screen->bar->buttonImage1());
    }
}

TEST_F(SegmentedPagerTest, BarAndContainerDoNotKeepEachOtherAlive) {
    std::weak_ptr<YVSegmentViewButtonView> bar;
    std::weak_ptr<YVSegmentViewSubview> container;
    {
        // The inner scope holds the only outside owners. If both links were strong, the pair would
        // form a cycle and outlive it. Both are initialised first, so that whatever the set-up
        // creates is covered too.
        auto b = std::make_shared<YVSegmentViewButtonView>(Rect(0, 20, 320, 44));
        auto c = std::make_shared<YVSegmentViewSubview>(Rect(0, 64, 320, 455));
        b->setSvSubview(c);
        c->setSvButtonView(b);
        b->buttonViewInit();
        c->viewsInit();
        bar = b;
        container = c;
    }
    EXPECT_TRUE(bar.expired());
    EXPECT_TRUE(container.expired());
}

TEST_F(SegmentedPagerTest, PaintedIndicatorFollowsTheSelectedTitle) {
    show();
    // Samples row 43, inside the indicator's 42 to 44, with points doubled to pixels to match the
    // render scale of 2. The x values used below, 120 and 200, are the middles of the first title
    // (80 to 160) and the second (160 to 240).
    auto red = [](const ui::ImagePtr& img, double x) {
        auto c = img->colorAt(int(x * 2), int(43 * 2));
        return c.r > 0.8 && c.g < 0.2 && c.b < 0.2;
    };
    auto before = ui::Renderer::render(*screen->bar, 2);
    EXPECT_TRUE(red(before, 120));
    EXPECT_FALSE(red(before, 200));
    ui::TouchSimulator::tap(screen->bar->titleButton(101));
    runFor(1);
    auto after = ui::Renderer::render(*screen->bar, 2);
    EXPECT_FALSE(red(after, 120));
    EXPECT_TRUE(red(after, 200));
}

}  // namespace
