/*
 * Checks that a scroll view reports tracking while a finger is down on its content and stops once
 * the touch ends. Several kinds of scroll view are each combined with several strokes, including
 * ones that a row's recogniser or a button takes over. Scene builds the window and rows and counts
 * what the rows recognise. A Stroke plays its touch up to the moment before the end and hands it
 * back, so the test can check tracking with the finger still down, end the touch itself and check
 * again. A separate test covers two fingers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/scroll/CollectionView.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/touch/LongPressGestureRecognizer.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/control/Button.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::TouchSimulator;

// Where the finger goes down, in the window: content carrying a tap recogniser, content
// carrying a long-press recogniser, a button, and bare content.
constexpr Point kTapRow{160, 40};
// The middle of the press row, which covers y from 80 to 160.
constexpr Point kPressRow{160, 120};
// The centre of the button, whose frame is 120 by 40 at (100, 180).
constexpr Point kButton{160, 200};
// Below the button, which ends at y 220, so no row or control added by Scene lies under the
// finger.
constexpr Point kBare{160, 400};

// Runs the main run loop instead of sleeping, so the timing of a long press can play out during
// the wait.
void wait(double seconds) { fnd::RunLoop::main().runFor(seconds); }

// A scroll view of one kind with rows that take their own gestures, as message rows do.
struct Scene {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::ScrollView> scroll;
    // Raised by closures that capture this, so a Scene must stay where it was constructed and not
    // be copied or moved.
    int taps = 0, presses = 0, buttonTaps = 0;
    std::shared_ptr<int> keep = std::make_shared<int>(0);  // the button's target

    explicit Scene(std::shared_ptr<ui::ScrollView> s) : scroll(std::move(s)) {
        window->makeKeyAndVisible();
        // The plain scroll view is made without a frame, so all kinds get theirs here.
        scroll->setFrame(Rect(0, 0, 320, 568));
        scroll->setContentSize({320, 3000});
        scroll->setAlwaysBounceVertical(true);  // a collection sizes its content to its (no) items
        window->addSubview(scroll);
        auto tapRow = std::make_shared<ui::View>(Rect(0, 0, 320, 80));
        tapRow->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
            // Ended is the state in which a tap counts; a cancelled touch must leave the counter
            // at zero.
            if (g.state() == ui::GestureRecognizerState::Ended) ++taps;
        }));
        auto pressRow = std::make_shared<ui::View>(Rect(0, 80, 320, 80));
        pressRow->addGestureRecognizer(
            std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& g) {
                // Counted at Began because a long press is recognised while the finger is still
                // down, before any lift.
                if (g.state() == ui::GestureRecognizerState::Began) ++presses;
            }));
        auto button = std::make_shared<ui::Button>(Rect(100, 180, 120, 40));
        button->addTarget(keep, "tap", [this](const std::shared_ptr<ui::Control>&) { ++buttonTaps; },
                          ui::ControlEvent::TouchUpInside);
        // The cast gives the button the same pointer type as the two rows; a braced list in a
        // range-for needs elements of one type.
        for (const std::shared_ptr<ui::View>& v : {tapRow, pressRow, std::static_pointer_cast<ui::View>(button)})
            scroll->addSubview(v);
    }
};

struct Kind {
    const char* name;
    // A factory rather than a finished view, so each stroke starts on a scroll view with no state
    // left from the one before.
    std::function<std::shared_ptr<ui::ScrollView>()> make;
};

struct Stroke {
    const char* name;
    // Plays one touch from landing to just before it lifts; returns it.
    std::function<std::shared_ptr<ui::Touch>(Scene&)> down;
    bool cancelled;  // the touch ends cancelled rather than lifted
    // Runs after the touch has ended, because taps and button presses are counted on the lift.
    std::function<void(const Scene&)> check;
};

const Kind kKinds[] = {
    {"scroll view", [] { return std::make_shared<ui::ScrollView>(); }},
    {"table", [] { return std::make_shared<ui::TableView>(Rect(0, 0, 320, 568)); }},
    {"collection", [] {
         // Has no data source and so no items; the rows come from Scene as ordinary subviews.
         return std::make_shared<ui::CollectionView>(Rect(0, 0, 320, 568));
     }},
    {"text view", [] { return std::make_shared<ui::TextView>(Rect(0, 0, 320, 568)); }},
};

const Stroke kStrokes[] = {
    {"a tap taken by the row's tap recogniser",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kTapRow);
         wait(TouchSimulator::kTapHold);
         return touch;
     },
     false, [](const Scene& s) { EXPECT_EQ(s.taps, 1); }},
    {"a long press taken by the row's recogniser",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kPressRow);
         // Must be longer than the time the recogniser needs, as the check on the next line shows.
         wait(0.8);
         EXPECT_EQ(s.presses, 1) << "recognised while the finger is still down";
         return touch;
     },
     false, [](const Scene&) {}},
    {"a tap on a button",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kButton);
         wait(TouchSimulator::kTapHold);
         return touch;
     },
     false, [](const Scene& s) { EXPECT_EQ(s.buttonTaps, 1); }},
    {"a finger resting on bare content",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kBare);
         wait(2);
         return touch;
     },
     false, [](const Scene&) {}},
    {"a sideways stroke the content does not scroll with",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kBare);
         // Six steps of 20 points take the finger from x 160 to 40 at a constant height. The
         // content is as wide as the view, so there is nothing to scroll sideways.
         for (int i = 1; i <= 6; ++i) {
             wait(TouchSimulator::kMoveStep);
             TouchSimulator::touchMove(s.window, touch, {kBare.x - 20.0 * i, kBare.y});
         }
         return touch;
     },
     false, [](const Scene&) {}},
    {"a drag",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kBare);
         // Six steps of 30 points take the finger from y 400 up to 220, which scrolls the content
         // down.
         for (int i = 1; i <= 6; ++i) {
             wait(TouchSimulator::kMoveStep);
             TouchSimulator::touchMove(s.window, touch, {kBare.x, kBare.y - 30.0 * i});
         }
         // Makes sure the stroke really became a drag, so that tracking is tested alongside
         // dragging.
         EXPECT_TRUE(s.scroll->isDragging());
         return touch;
     },
     false, [](const Scene&) {}},
    {"a tap on a row cancelled by the system",
     [](Scene& s) {
         // The same touch as the first stroke. Only its ending differs, and that must keep the tap
         // from being counted.
         auto touch = TouchSimulator::touchDown(s.window, kTapRow);
         wait(TouchSimulator::kTapHold);
         return touch;
     },
     true, [](const Scene& s) { EXPECT_EQ(s.taps, 0); }},
    {"a long press cancelled by the system",
     [](Scene& s) {
         auto touch = TouchSimulator::touchDown(s.window, kPressRow);
         wait(0.8);
         return touch;
     },
     true, [](const Scene&) {}},
};

class ScrollViewTrackingTest : public testenv::Test {};

// "Tracking" is a finger on the content: it holds from the moment the touch lands until it
// lifts or is cancelled, whichever recogniser ended up with the touch.
TEST_F(ScrollViewTrackingTest, FollowsTheTouchFromLandingToLiftWhateverTookIt) {
    for (const auto& kind : kKinds) {
        for (const auto& stroke : kStrokes) {
            SCOPED_TRACE(std::string(kind.name) + ": " + stroke.name);
            // A new scene for each pair, so counters and recogniser states start fresh.
            Scene scene(kind.make());
            ASSERT_FALSE(scene.scroll->isTracking());
            auto touch = stroke.down(scene);
            ASSERT_TRUE(touch);
            EXPECT_TRUE(scene.scroll->isTracking()) << "the finger is still down";
            // The one place where a stroke ends. Tracking has to drop at once in both branches,
            // without the run loop running in between.
            if (stroke.cancelled) TouchSimulator::touchCancel(scene.window, touch);
            else TouchSimulator::touchUp(scene.window, touch);
            EXPECT_FALSE(scene.scroll->isTracking()) << "the finger is gone";
            stroke.check(scene);
            // After a drag the content may still be decelerating; moving without a finger must not
            // count as tracking.
            runFor(3);
            EXPECT_FALSE(scene.scroll->isTracking());
            // The next touch is tracked afresh and let go again.
            auto next = TouchSimulator::touchDown(scene.window, kBare);
            EXPECT_TRUE(scene.scroll->isTracking());
            TouchSimulator::touchUp(scene.window, next);
            EXPECT_FALSE(scene.scroll->isTracking());
        }
    }
}

// Two fingers: the content is held until the last one lifts.
TEST_F(ScrollViewTrackingTest, HoldsUntilTheLastFingerLifts) {
    Scene scene(std::make_shared<ui::TableView>(Rect(0, 0, 320, 568)));
    auto first = TouchSimulator::touchDown(scene.window, kTapRow);
    runFor(0.05);
    auto second = TouchSimulator::touchDown(scene.window, kBare);
    runFor(0.05);
    // The finger that landed first leaves first, so tracking must not depend on the touch that
    // started it.
    TouchSimulator::touchUp(scene.window, first);
    EXPECT_TRUE(scene.scroll->isTracking()) << "one finger still rests on it";
    TouchSimulator::touchUp(scene.window, second);
    EXPECT_FALSE(scene.scroll->isTracking());
}

}  // namespace
