/*
 * Exercises the two loading helpers of a scroll view: pulling down at the top to refresh and
 * reaching the bottom to load more. Simulated drags or a direct trigger start a load, which calls
 * a method on a screen object and stays in the Loading state until the test calls stop. Between
 * these steps the tests compare the view's insets and offset with the spinner's height. The last
 * test runs both helpers on a table whose rows change during a refresh.
 */
#include <gtest/gtest.h>

#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A plain object with no base class: the helpers take a shared pointer to it and a pointer to one
// of its methods.
struct Screen {
    int refreshes = 0;
    int loads = 0;
    void refresh() { ++refreshes; }
    void loadMore() { ++loads; }
};

class PullToRefreshTest : public testenv::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        table = std::make_shared<ui::ScrollView>(window->bounds());
        table->setContentSize({320, 1000});
        window->addSubview(table);
        screen = std::make_shared<Screen>();
    }
    // The wait after the drag lets the content spring back and settle before a test reads its
    // offset. A failed ASSERT in here leaves only this helper; the test itself goes on.
    void pullDown(double distance) {
        ASSERT_TRUE(ui::TouchSimulator::drag(window, {{160, 100}, {160, 100 + distance}}, 0.5));
        runFor(1);
    }
    // Starts near the bottom edge to leave room for a long upward drag. It does not wait, so
    // callers run the clock themselves.
    void pushUp(double distance) {
        ASSERT_TRUE(ui::TouchSimulator::drag(window, {{160, 540}, {160, 540 - distance}}, 0.5));
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ScrollView> table;
    std::shared_ptr<Screen> screen;
};

TEST_F(PullToRefreshTest, APullPastTheThresholdFiresOnceAndStopsWhenTold) {
    auto pull = kinds::PullToRefresh::addPullToRefresh(table, screen, &Screen::refresh);
    // Adding a second time returns the existing view and ignores the new action, which would fail
    // the test if it ever ran.
    EXPECT_EQ(kinds::PullToRefresh::addPullToRefresh(table, [] { FAIL() << "second action"; }), pull);

    pullDown(60);  // half of it moves the content: short of the threshold
    EXPECT_EQ(screen->refreshes, 0);
    EXPECT_EQ(pull->state(), kinds::PullToRefreshView::State::Stopped);

    pullDown(300);
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(pull->state(), kinds::PullToRefreshView::State::Loading);
    // While loading, the top inset grows by the spinner's height, and an offset of minus that
    // height keeps the spinner visible above the content.
    EXPECT_EQ(table->contentInset().top, kinds::PullToRefreshView::kHeight);
    EXPECT_EQ(table->contentOffset().y, -kinds::PullToRefreshView::kHeight) << "the spinner stays in view";
    runFor(5);
    EXPECT_EQ(screen->refreshes, 1);
    pullDown(300);  // pulling while it loads does not fire again
    EXPECT_EQ(screen->refreshes, 1);

    kinds::PullToRefresh::stopPullToRefresh(table);
    runFor(1);
    EXPECT_EQ(pull->state(), kinds::PullToRefreshView::State::Stopped);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);

    // Stopping makes the helper ready again, so the next long pull counts as a second refresh.
    pullDown(300);
    EXPECT_EQ(screen->refreshes, 2);
}

TEST_F(PullToRefreshTest, ATriggerSpinsRunsTheActionAndHoldsTheScreenWeakly) {
    kinds::PullToRefresh::addPullToRefresh(table, screen, &Screen::refresh);
    ASSERT_TRUE(kinds::PullToRefresh::triggerPullToRefresh(table));
    // The action has already run when the trigger returns; no time has passed yet.
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(kinds::PullToRefresh::pullToRefreshView(table)->state(), kinds::PullToRefreshView::State::Loading);
    kinds::PullToRefresh::stopPullToRefresh(table);

    runFor(1);
    EXPECT_EQ(table->contentOffset().y, 0) << "stopped before the spinner had scrolled in";

    std::weak_ptr<Screen> weak = screen;
    screen.reset();
    // The test held the only strong reference, so the helper must not keep its target alive.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(kinds::PullToRefresh::triggerPullToRefresh(table));  // nobody to call, nothing breaks
}

TEST_F(PullToRefreshTest, AnEarlyEndingLoadLeavesTheContentAtTheTop) {
    kinds::PullToRefresh::addPullToRefresh(table, screen, &Screen::refresh);
    // Stops the load at the same moment, shortly after the start and a full second later. An
    // animation still on its way must not leave an inset or offset behind. Each pass uses the same
    // helper, so it also has to start again after every stop.
    for (double after : {0.0, 0.05, 1.0}) {
        ASSERT_TRUE(kinds::PullToRefresh::triggerPullToRefresh(table));
        runFor(after);
        kinds::PullToRefresh::stopPullToRefresh(table);
        runFor(1);
        EXPECT_EQ(table->contentInset().top, 0) << after;
        EXPECT_EQ(table->contentOffset().y, 0) << after;
    }
}

TEST_F(PullToRefreshTest, InfiniteScrollingFiresOnceAtTheBottomAndSwitchesOff) {
    auto more = kinds::PullToRefresh::addInfiniteScrolling(table, screen, &Screen::loadMore);
    int second = 0;
    // The second action counts instead of failing at once; the count is checked after the bottom
    // has been reached.
    EXPECT_EQ(kinds::PullToRefresh::addInfiniteScrolling(table, [&] { ++second; }), more);

    pushUp(200);  // not yet at the bottom (432)
    runFor(3);
    EXPECT_EQ(screen->loads, 0);
    // The two drags add up to about 600, past the bottom offset of 432, which is the 1000 of
    // content less the window's height of 568.
    pushUp(400);
    runFor(3);
    EXPECT_EQ(screen->loads, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(more->state(), kinds::InfiniteScrollingView::State::Loading);
    EXPECT_EQ(table->contentInset().bottom, kinds::InfiniteScrollingView::kHeight);
    EXPECT_EQ(more->frame().y(), 1000) << "the spinner sits under the content";

    kinds::PullToRefresh::stopInfiniteScrolling(table);
    // The bottom inset is gone as soon as stop returns, with no time run in between.
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_EQ(kinds::PullToRefresh::pullToRefreshView(table), nullptr) << "the two are separate";

    // Hiding the spinner also switches its loading off: another push at the bottom must leave the
    // count at 1.
    kinds::PullToRefresh::setShowsInfiniteScrolling(table, false);
    EXPECT_TRUE(more->isHidden());
    pushUp(400);
    runFor(3);
    EXPECT_EQ(screen->loads, 1);

    kinds::PullToRefresh::setShowsInfiniteScrolling(table, true);
    // Goes back to the top so that the next drag is a new scroll to the bottom; its 600 is enough
    // to pass 432.
    table->setContentOffset({0, 0});
    pushUp(600);
    runFor(3);
    EXPECT_EQ(screen->loads, 2);
}

struct Rows : ui::TableViewDataSource {
    long count = 20;
    long numberOfRowsInSection(ui::TableView&, long) override { return count; }
    // Reuses a cell when the table has one to give and otherwise makes one with the same
    // identifier, so that it can be reused later.
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& t, ui::IndexPath) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        return cell ? cell : std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
    }
};

TEST_F(PullToRefreshTest, OnATableBothWorkAcrossReloads) {
    auto rows = std::make_shared<Rows>();
    auto list = std::make_shared<ui::TableView>(window->bounds());
    list->setDataSource(rows);
    window->addSubview(list);
    list->reloadData();
    list->layoutIfNeeded();
    kinds::PullToRefresh::addPullToRefresh(list, screen, &Screen::refresh);
    kinds::PullToRefresh::addInfiniteScrolling(list, screen, &Screen::loadMore);
    // The fixture's table fills the same bounds, so the list has to be in front for the drags to
    // reach it.
    window->bringSubviewToFront(list);

    pullDown(300);
    EXPECT_EQ(screen->refreshes, 1);
    // The rows double while the refresh is still loading. The spinner at the bottom has to follow
    // the new content height, 40 rows of 44, or 1760.
    rows->count = 40;
    list->reloadData();
    list->layoutIfNeeded();
    kinds::PullToRefresh::stopPullToRefresh(list);
    runFor(1);
    EXPECT_EQ(kinds::PullToRefresh::infiniteScrollingView(list)->frame().y(), 40 * 44);
    EXPECT_EQ(screen->loads, 0) << "a reload is no user scroll";

    // The bottom now lies at 1760 - 568 = 1192, so it takes three drags of 500 to be sure of
    // passing it. The load is never stopped, so further pushes cannot start a second one.
    pushUp(500);
    runFor(3);
    pushUp(500);
    runFor(3);
    pushUp(500);
    runFor(3);
    EXPECT_EQ(screen->loads, 1);
    // Reloading the rows must not remove the refresh spinner from the table.
    EXPECT_NE(kinds::PullToRefresh::pullToRefreshView(list)->superview(), nullptr);
}

}  // namespace
