/*
 * Drives a scroll view with simulated touches or direct offset calls, and checks which delegate
 * calls follow, in what order, and where the content comes to rest. Recorder turns the callbacks
 * into a list of strings, and each SequenceCase pairs an action with the exact list expected. The
 * parameterised test performs the action, then keeps the run loop going so that deceleration and
 * animations can finish before the comparison. The remaining tests look at the resting offset
 * itself, with paging and with a delegate that changes the target.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Point;
using ui::Rect;

// Writes down the delegate calls; a run of did-scroll calls counts once.
class Recorder : public ui::ScrollViewDelegate {
public:
    std::vector<std::string> calls;
    int scrolls = 0;
    void note(const std::string& s) {
        // Only neighbouring repeats are merged. A scroll that follows some other call is written
        // down again, so movement under the finger and movement after the lift stay apart in the
        // list.
        if (s == "scroll" && !calls.empty() && calls.back() == "scroll") return;
        calls.push_back(s);
    }
    void scrollViewDidScroll(ui::ScrollView&) override {
        ++scrolls;
        note("scroll");
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { note("willBeginDragging"); }
    // Leaves the target untouched, so the scroll view's own resting point stands.
    void scrollViewWillEndDragging(ui::ScrollView&, Point, Point&) override { note("willEndDragging"); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
        // The flag becomes part of the text, so comparing the lists checks its value as well as
        // the order.
        note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging(stop)");
    }
    void scrollViewWillBeginDecelerating(ui::ScrollView&) override { note("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { note("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { note("didEndScrollingAnimation"); }
};

struct Fixture {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<Recorder> recorder;
};

struct SequenceCase {
    const char* name;
    // Also picks the content: three pages of 320 side by side when true, otherwise one column 3000
    // high.
    bool paging;
    // Only starts the movement; the test body runs the loop afterwards.
    std::function<void(Fixture&)> act;
    std::vector<std::string> expected;
};

// What the test list shows of a case.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ScrollViewDelegateTest : public testenv::Test, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ScrollViewDelegateTest, CallsInOrder) {
    const auto& c = GetParam();
    Fixture f;
    f.window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    f.window->makeKeyAndVisible();
    f.scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 568));
    f.scroll->setContentSize(c.paging ? ui::Size{960, 568} : ui::Size{320, 3000});
    f.scroll->setPagingEnabled(c.paging);
    f.recorder = std::make_shared<Recorder>();
    // Set after the content size and paging, so that nothing those setters might report gets into
    // the list.
    f.scroll->setDelegate(f.recorder);
    f.window->addSubview(f.scroll);
    c.act(f);
    // Long enough for deceleration, page snapping or an animated offset to finish; comparing
    // sooner could miss the closing call.
    runFor(3);
    EXPECT_EQ(f.recorder->calls, c.expected) << c.name;
    EXPECT_FALSE(f.scroll->isDragging());
    EXPECT_FALSE(f.scroll->isDecelerating());
}

// The first scroll entry is the drag and the second the deceleration. The paging case expects the
// same list, because snapping to a page is reported as deceleration too.
const std::vector<std::string> kFlick = {"willBeginDragging",  "scroll",          "willEndDragging",
                                         "didEndDragging(decelerate)", "willBeginDecelerating", "scroll",
                                         "didEndDecelerating"};

INSTANTIATE_TEST_SUITE_P(
    Sequences, ScrollViewDelegateTest,
    ::testing::Values(
        SequenceCase{"flick decelerates", false,
                     [](Fixture& f) { ui::TouchSimulator::drag(f.window, {{160, 500}, {160, 200}}, 0.15); }, kFlick},
        SequenceCase{"drag that stops before lifting does not decelerate", false,
                     [](Fixture& f) {
                         // Repeating the last point keeps the finger still before it lifts, so
                         // there is no speed left to carry the content on.
                         ui::TouchSimulator::drag(f.window, {{160, 500}, {160, 300}, {160, 300}, {160, 300}, {160, 300}},
                                                  0.5);
                     },
                     {"willBeginDragging", "scroll", "willEndDragging", "didEndDragging(stop)"}},
        SequenceCase{"paging drag snaps to a page", true,
                     [](Fixture& f) { ui::TouchSimulator::drag(f.window, {{300, 300}, {100, 300}}, 0.15); }, kFlick},
        SequenceCase{"animated offset", false,
                     [](Fixture& f) { f.scroll->setContentOffset({0, 400}, true); },
                     {"scroll", "didEndScrollingAnimation"}},
        SequenceCase{"plain offset", false, [](Fixture& f) { f.scroll->setContentOffset({0, 400}); }, {"scroll"}},
        SequenceCase{"unchanged offset, plain and animated", false,
                     [](Fixture& f) {
                         // The offset starts at zero, so neither call moves anything, and even the
                         // animated one must not report the end of an animation.
                         f.scroll->setContentOffset({0, 0});
                         f.scroll->setContentOffset({0, 0}, true);
                     },
                     {}},
        SequenceCase{"the same offset twice calls once", false,
                     [](Fixture& f) {
                         f.scroll->setContentOffset({0, 50});
                         f.scroll->setContentOffset({0, 50});
                     },
                     {"scroll"}}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name, 24); });

class ScrollViewTest : public testenv::Test {};

TEST_F(ScrollViewTest, PagingComesToRestOnAPageAndTheOffsetIsObservable) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 568));
    scroll->setContentSize({960, 568});
    scroll->setPagingEnabled(true);
    window->addSubview(scroll);
    std::vector<Point> seen;
    auto token = scroll->contentOffsetObservable().observe([&](const Point& p, const Point&) { seen.push_back(p); });
    // The finger moves 200 of the 320 points of a page to the left, and the content settles on the
    // second page.
    ui::TouchSimulator::drag(window, {{300, 300}, {100, 300}}, 0.15);
    runFor(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
    ASSERT_FALSE(seen.empty());
    // The final snap has to pass through the observable too, not just the movement under the
    // finger.
    EXPECT_EQ(seen.back(), (Point{320, 0}));
    // A drag past the last page springs back inside the content.
    ui::TouchSimulator::drag(window, {{300, 300}, {20, 300}}, 0.15);
    // Lets the content settle at 640, the last page, before the next drag tries to go beyond it.
    // The furthest valid offset is 960 - 320 = 640.
    runFor(2);
    ui::TouchSimulator::drag(window, {{300, 300}, {20, 300}}, 0.15);
    runFor(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{640, 0}));
}

TEST_F(ScrollViewTest, DelegateCanMoveTheRestingOffset) {
    struct Snap : ui::ScrollViewDelegate {
        // The target is passed by reference, and what is written here replaces the point where the
        // scroll view meant to stop.
        void scrollViewWillEndDragging(ui::ScrollView&, Point, Point& target) override { target = {0, 64}; }
    };
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 568));
    scroll->setContentSize({320, 3000});
    // Held in a local variable so the delegate lives through the whole drag, however the scroll
    // view refers to it.
    auto snap = std::make_shared<Snap>();
    scroll->setDelegate(snap);
    window->addSubview(scroll);
    ui::TouchSimulator::drag(window, {{160, 500}, {160, 200}}, 0.15);
    runFor(3);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 64}));
}

}  // namespace
