/*
 * Tests a control that adds pull-to-refresh and page loading to a scroll view. It watches the
 * content offset and size, asks its delegate for settings, and tells it when a refresh or page
 * load begins; the owner must then call the matching end method. A pull goes from idle through
 * tracking to armed, letting go starts the refresh, and ending it returns to tracking and then,
 * after an animated reset, to idle. The helpers drag and release play the finger, and running the
 * clock lets the reset finish.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/spare/refresh/XHRefreshControl.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/scroll/TableView.h"
#include "tests/spare/SpareShots.h"

namespace {

// A delegate that records what the control asks and tells.
class Owner : public XHRefreshControlDelegate {
public:
    bool isLoading() override { return loading; }
    void beginPullDownRefreshing() override {
        ++refreshes;
        // Notes the state as it is during the call, which shows whether the control changes state
        // before or after telling its delegate. −1 means no control was set.
        stateDuringRefresh = control ? control->refreshState() : -1;
    }
    void beginLoadMoreRefreshing() override { ++pageLoads; }
    std::optional<fnd::Date> lastUpdateTime() override { return lastUpdate; }
    std::optional<bool> isPullDownRefreshed() override { return pullDown; }
    std::optional<bool> isLoadMoreRefreshed() override { return loadMore; }
    std::optional<int64_t> refreshViewLayerType() override { return placement; }
    std::optional<bool> keepiOS7NewApiCharacter() override { return keepNewApi; }
    std::optional<int64_t> autoLoadMoreRefreshedCountConverManual() override { return autoCount; }

    bool loading = false;
    int refreshes = 0, pageLoads = 0;
    int64_t stateDuringRefresh = -1;
    // An empty value means the delegate expresses no wish and the control uses its own default.
    // Tests fill in just the settings they are about.
    std::optional<fnd::Date> lastUpdate;
    std::optional<bool> pullDown, loadMore, keepNewApi;
    std::optional<int64_t> placement, autoCount;
    // A plain pointer, so the recorder does not keep the control alive. It has to be cleared when
    // the control is released before the recorder.
    XHRefreshControl* control = nullptr;
};

class RefreshControlTest : public testenv::Test {
protected:
    // Called by each test instead of from SetUp, so that the delegate's answers can be set before
    // the control is made and asks for them.
    void make() {
        container = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
        scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, 480));
        // The scroll view gets its superview before the control is made, because the header placed
        // behind it goes into that superview at set-up.
        container->addSubview(scroll);
        control = XHRefreshControl::initWithScrollView(scroll, owner);
        owner->control = control.get();
    }
    // The user's finger holds the content at offset y.
    void drag(double y) {
        // Successive calls belong to one touch: the drag begins once and lasts until release.
        if (!scroll->isDragging()) scroll->beginDragging();
        scroll->setContentOffset({0, y});
    }
    // The finger lets go; the next offset change comes without a drag.
    void release(double y) {
        // The drag has to end before the offset moves. An armed control starts refreshing on an
        // offset change that arrives without a finger, so the other order would only look like
        // more dragging.
        scroll->endDragging({0, 0});
        scroll->setContentOffset({0, y});
    }
    std::string stateText() { return control->refreshView()->stateLabel()->text(); }

    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ui::View> container;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<XHRefreshControl> control;
};

struct PullCase {
    std::string name;
    std::vector<double> pulls;  // offsets while dragging
    int64_t state;
    std::string text;
    // The pull less 20, held between 0 and 40: a pull of 10 gives 0, 45 gives 25 and 200 gives 40.
    double arc;  // the circle's offsetY
};

class RefreshPullTest : public RefreshControlTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(RefreshPullTest, HeaderFollowsThePull) {
    make();
    for (double y : GetParam().pulls) drag(y);
    EXPECT_EQ(control->refreshState(), GetParam().state);
    EXPECT_EQ(stateText(), GetParam().text);
    EXPECT_DOUBLE_EQ(control->refreshView()->refreshCircleView()->offsetY, GetParam().arc);
    // While the finger is down no refresh may begin, however far the pull goes.
    EXPECT_EQ(owner->refreshes, 0);
}

// The limit of 60 is strict: −60 still tracks and −61 arms. Going back to −59 disarms, and the arc
// shrinks to 39. In the last case the arc is full although the state is idle, because the arc
// follows the offset and not the state.
INSTANTIATE_TEST_SUITE_P(
    Pulls, RefreshPullTest,
    ::testing::Values(PullCase{"small_pull_tracks", {-10}, XHRefreshStateTracking, "下拉刷新", 0},
                      PullCase{"arc_starts_at_20", {-20}, XHRefreshStateTracking, "下拉刷新", 0},
                      PullCase{"arc_grows", {-45}, XHRefreshStateTracking, "下拉刷新", 25},
                      PullCase{"at_threshold_still_tracks", {-30, -60}, XHRefreshStateTracking, "下拉刷新", 40},
                      PullCase{"past_threshold_arms", {-30, -61}, XHRefreshStateArmed, "释放立即刷新", 40},
                      PullCase{"far_pull_full_arc", {-30, -200}, XHRefreshStateArmed, "释放立即刷新", 40},
                      PullCase{"back_within_disarms", {-30, -61, -59}, XHRefreshStateTracking, "下拉刷新", 39},
                      // a jump from rest beyond the threshold must pass through tracking first
                      PullCase{"jump_from_idle_stays_idle", {-100}, XHRefreshStateIdle, "下拉刷新", 40}),
    [](const auto& info) { return info.param.name; });

TEST_F(RefreshControlTest, ReleasingPastTheThresholdStartsOneRefreshTillItEnds) {
    make();
    EXPECT_EQ(control->refreshState(), XHRefreshStateIdle);
    drag(-30);
    // The earlier −30 brought the control into tracking, and from there −80 is past 60 and arms
    // it. Both steps are needed, since a single jump from idle would not arm.
    drag(-80);
    release(-79);
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_EQ(owner->stateDuringRefresh, XHRefreshStateArmed);  // the state changes after the call
    EXPECT_EQ(control->refreshState(), XHRefreshStateRefreshing);
    EXPECT_TRUE(control->pullDownRefreshing());
    EXPECT_EQ(stateText(), "正在加载");
    // The inset of 60 keeps the header in view while the refresh runs.
    EXPECT_EQ(scroll->contentInset().top, 60);
    EXPECT_TRUE(control->refreshView()->refreshCircleView()->layer().animationForKey("rotateAnimation"));

    // scrolling during the refresh: the top inset follows the offset between 0 and 60
    scroll->setContentOffset({0, -30});
    // The inset is the negated offset held between 0 and 60: −30 gives 30, 20 gives 0 and −100
    // gives 60.
    EXPECT_EQ(scroll->contentInset().top, 30);
    scroll->setContentOffset({0, 20});
    EXPECT_EQ(scroll->contentInset().top, 0);
    scroll->setContentOffset({0, -100});
    EXPECT_EQ(scroll->contentInset().top, 60);
    EXPECT_EQ(owner->refreshes, 1);

    control->endPullDownRefreshing();
    EXPECT_EQ(control->refreshState(), XHRefreshStateTracking);
    EXPECT_FALSE(control->pullDownRefreshing());
    // 0.29 s is just short of the 0.3 s reset, and the 0.02 s after it crosses the end. Code that
    // starts a new pull must wait for this, as idle is not reached when the end method returns.
    runFor(0.29);
    EXPECT_EQ(control->refreshState(), XHRefreshStateTracking);
    runFor(0.02);
    EXPECT_EQ(control->refreshState(), XHRefreshStateIdle);  // only once the 0.3-s reset is done
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(control->refreshView()->refreshCircleView()->offsetY, 0);
    EXPECT_FALSE(control->refreshView()->refreshCircleView()->layer().animationForKey("rotateAnimation"));
}

TEST_F(RefreshControlTest, StartingInCodeWritesTheTimeAndCallsTheDelegateOnce) {
    owner->lastUpdate = fnd::Date{testenv::Environment::kStartTime};
    make();
    // Starting in code goes through the armed state too, so the delegate sees the same state as
    // after a finger's pull.
    control->startPullDownRefreshing();
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_EQ(owner->stateDuringRefresh, XHRefreshStateArmed);
    EXPECT_EQ(control->refreshState(), XHRefreshStateRefreshing);
    EXPECT_EQ(control->refreshView()->timeLabel()->text(),
              "上次刷新：" + fnd::DateFormatter("MM-dd HH:mm").string(*owner->lastUpdate));

    // without a date the label keeps its text; a user's pull never writes it
    owner->lastUpdate.reset();
    control->endPullDownRefreshing();
    // Lets the reset finish, so that the second start begins from idle.
    runFor(0.5);
    control->startPullDownRefreshing();
    EXPECT_EQ(control->refreshView()->timeLabel()->text(),
              "上次刷新：" + fnd::DateFormatter("MM-dd HH:mm").string(fnd::Date{testenv::Environment::kStartTime}));
    EXPECT_EQ(owner->refreshes, 2);
}

TEST_F(RefreshControlTest, SwitchedOffPullDownDoesNothing) {
    // Set before make, because the answer also decides whether the header is placed at all.
    owner->pullDown = false;
    make();
    // Tries both ways in, the call and the gesture, as the switch has to stop either one. The
    // footer is not affected by it.
    control->startPullDownRefreshing();
    drag(-30);
    drag(-100);
    release(-99);
    EXPECT_EQ(owner->refreshes, 0);
    EXPECT_FALSE(control->refreshView()->superview());  // no header placed
    EXPECT_EQ(control->loadMoreView()->superview(), scroll);
}

TEST_F(RefreshControlTest, PageLoadsStartByThemselvesFiveTimesThenWaitForATap) {
    make();
    // The content size is set after the control is made, so the footer's place and the bottom
    // inset must follow the change.
    scroll->setContentSize({320, 1000});
    EXPECT_EQ(control->loadMoreView()->frame().y(), 1000);  // the footer hangs under the content
    EXPECT_EQ(scroll->contentInset().bottom, 50);
    EXPECT_TRUE(control->loadMoreView()->isHidden());

    // pulling down never loads a page
    drag(-30);
    drag(-100);
    // The control was armed, so letting go starts a refresh even though the offset is already back
    // at 0. It is ended and reset here, because a running refresh would block the page loads
    // below.
    release(0);
    EXPECT_EQ(owner->pageLoads, 0);
    control->endPullDownRefreshing();
    runFor(0.5);
    EXPECT_EQ(owner->refreshes, 1);

    auto reachEnd = [&] {
        // At 500 the sum is 500 + 480 + 50 − 1000 = 30, short of the limit. Stepping back here
        // makes the next line a fresh move past it on each call.
        scroll->setContentOffset({0, 500});
        scroll->setContentOffset({0, 521});  // 521 + 480 + 50 − 1000 = 51 > 50
    };
    for (int i = 1; i <= 5; ++i) {
        reachEnd();
        EXPECT_EQ(owner->pageLoads, i);
        EXPECT_TRUE(control->loadMoreRefreshing());
        EXPECT_FALSE(control->loadMoreView()->isHidden());
        EXPECT_EQ(control->loadMoreView()->loadMoreButton()->currentTitle(), "正在载入");
        reachEnd();  // no second load while one runs
        EXPECT_EQ(owner->pageLoads, i);
        // The owner must end each load. Until then the control takes the load as running and
        // ignores further arrivals at the end.
        control->endLoadMoreRefresing();
        EXPECT_EQ(control->refreshState(), XHRefreshStateIdle);
        EXPECT_TRUE(control->loadMoreView()->isHidden());
    }
    // The sixth arrival loads nothing by itself: the delegate gave no count of its own, and the
    // five automatic loads are used up. The footer shows its button instead.
    reachEnd();
    EXPECT_EQ(owner->pageLoads, 5);
    EXPECT_FALSE(control->loadMoreView()->isHidden());
    EXPECT_EQ(control->loadMoreView()->loadMoreButton()->currentTitle(), "显示下20条");

    // every tap loads and counts
    control->loadMoreView()->loadMoreButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(owner->pageLoads, 6);
    EXPECT_EQ(control->loadMoreRefreshedCount(), 6);
    control->endLoadMoreRefresing();

    // a pull-down refresh sets the count back
    control->startPullDownRefreshing();
    // The count goes back when the refresh starts, not when it ends. That is why reaching the end
    // loads by itself again afterwards, giving the seventh load.
    EXPECT_EQ(control->loadMoreRefreshedCount(), 0);
    reachEnd();  // during a pull-down refresh no page load begins
    EXPECT_EQ(owner->pageLoads, 6);
    control->endPullDownRefreshing();
    runFor(0.5);
    reachEnd();
    EXPECT_EQ(owner->pageLoads, 7);
}

TEST_F(RefreshControlTest, OnePointScrollLoadsShortContentNoArmWhileLoading) {
    make();
    scroll->setContentSize({320, 300});  // shorter than the view: the footer stays, no bottom inset
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    scroll->setContentOffset({0, 0.9});  // truncates to 0
    EXPECT_EQ(owner->pageLoads, 0);
    scroll->setContentOffset({0, 1});  // 1 + 480 − 300 = 181 > 50
    EXPECT_EQ(owner->pageLoads, 1);
    // The page load from above has not been ended, and the delegate's isLoading still answers
    // false. So it is the control's own record of the load that keeps this pull from arming.
    drag(-30);
    drag(-100);
    EXPECT_NE(control->refreshState(), XHRefreshStateArmed);
    release(-99);
    EXPECT_EQ(owner->refreshes, 0);
}

TEST_F(RefreshControlTest, PlacementBehindAndTheAdaptorHeight) {
    owner->placement = XHRefreshHeaderPlacementBehind;
    owner->keepNewApi = true;
    // Built by hand instead of with make, so that the scroll view has its background and its top
    // inset of 64 before the control is set up.
    container = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, 480));
    scroll->setBackgroundColor(ui::Color::whiteColor());
    scroll->setContentInset({64, 0, 0, 0});
    container->addSubview(scroll);
    control = XHRefreshControl::initWithScrollView(scroll, owner);
    owner->control = control.get();

    auto header = control->refreshView();
    ASSERT_EQ(header->superview(), container);
    EXPECT_EQ(container->subviews().front(), header);  // directly below the scroll view
    EXPECT_EQ(header->frame().y(), 64);
    // The header lies behind the scroll view, so an opaque background would cover it.
    EXPECT_TRUE(scroll->backgroundColor().isClear());
    EXPECT_TRUE(header->refreshCircleView()->isRefreshViewOnTableView);
    EXPECT_EQ(control->refreshTotalPixels(), 124);

    // the arc measures the pull from the adaptor height: offset −64 is rest
    drag(-84);
    // 84 − 64 is a pull of 20, where the arc is still empty. At −104 the pull is 40 and the arc
    // 20.
    EXPECT_EQ(header->refreshCircleView()->offsetY, 0);
    drag(-104);
    EXPECT_EQ(header->refreshCircleView()->offsetY, 20);
    drag(-125);  // threshold −(64 + 60)
    release(-124.5);
    EXPECT_EQ(owner->refreshes, 1);
    // The adaptor height of 64 plus the header's 60, so the header stays visible below the area
    // the inset already kept free.
    EXPECT_EQ(scroll->contentInset().top, 124);

    // without a superview at set-up the header is not shown
    auto lonely = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, 480));
    auto other = XHRefreshControl::initWithScrollView(lonely, owner);
    EXPECT_FALSE(other->refreshView()->superview());
}

TEST_F(RefreshControlTest, TheArcSweepsUpTo1point9Pi) {
    make();
    auto circle = control->refreshView()->refreshCircleView();
    EXPECT_EQ(circle->heightBeginToRefresh, 40);
    EXPECT_EQ(circle->startAngle(), M_PI / 2);
    drag(-40);
    // The sweep is the arc's offset divided by 40, times 1.9π. A pull of 40 gives 20 / 40, one
    // half; a pull of 90 is capped at 40 and gives the full 1.9π, about 5.969.
    EXPECT_DOUBLE_EQ(circle->sweep(), 0.5 * 1.9 * M_PI);
    drag(-90);
    EXPECT_DOUBLE_EQ(circle->sweep(), 5.969026041820607);
    auto rotate = XHRefreshCircleView::repeatRotateAnimation();
    EXPECT_EQ(rotate->keyPath(), "transform.rotation.z");
    EXPECT_EQ(rotate->duration(), 0.25);
    // Cumulative repeats start from where the last one ended, so the turns join up. Since the
    // animation is not removed on completion, the control has to take it off when the refresh is
    // reset.
    EXPECT_TRUE(rotate->isCumulative());
    EXPECT_FALSE(rotate->isRemovedOnCompletion());
}

TEST_F(RefreshControlTest, ReleasingTheControlStopsWatchingAndLetsItsOwnerGo) {
    make();
    std::weak_ptr<XHRefreshControl> weak = control;
    // The fixture must hold the last strong reference here. If watching the scroll view kept the
    // control alive, the weak pointer would not expire.
    control.reset();
    owner->control = nullptr;
    EXPECT_TRUE(weak.expired());
    // The same gesture would start a refresh with a live control. The scroll view still changes
    // its offset, and nothing may reach the released control.
    drag(-30);
    drag(-100);
    release(-99);
    EXPECT_EQ(owner->refreshes, 0);
}

TEST_F(RefreshControlTest, PaintsAPulledTableWithHeaderAndFooter) {
    owner->lastUpdate = fnd::Date{testenv::Environment::kStartTime};
    container = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
    container->setBackgroundColor(ui::Color::white(0.9, 1));
    scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, 480));
    container->addSubview(scroll);
    // Twelve rows of 50 make the content height of 600 set below, more than the 480 in view, so
    // there is an end of the list to scroll to.
    for (int i = 0; i < 12; ++i) {
        auto row = std::make_shared<ui::Label>(ui::Rect(0, i * 50, 320, 49));
        row->setText("  第 " + std::to_string(i + 1) + " 行");
        row->setBackgroundColor(ui::Color::whiteColor());
        scroll->addSubview(row);
    }
    control = XHRefreshControl::initWithScrollView(scroll, owner);
    owner->control = control.get();
    scroll->setContentSize({320, 600});
    // A pull by finger does not write the time line, so one refresh is started in code and
    // finished before the pull that is painted.
    control->startPullDownRefreshing();  // writes the time line
    control->endPullDownRefreshing();
    runFor(0.5);
    drag(-30);
    drag(-75);
    spare_test::paint(*container, env, "refresh-armed");
    release(-74);
    // Letting go has started a refresh. It must be over before the scroll to the end, as page
    // loads do not begin during one.
    control->endPullDownRefreshing();
    runFor(0.5);
    scroll->setContentOffset({0, 130});
    scroll->setContentOffset({0, 180});  // the end of the list: a page load shows the footer
    EXPECT_EQ(owner->pageLoads, 1);
    spare_test::paint(*container, env, "refresh-loading-more");
}

}  // namespace
