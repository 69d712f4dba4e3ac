/*
 * Drives XHKeyboardControl on a scroll view in a simulated window and checks what it reports and
 * where it leaves the keyboard. The fixture registers a callback for each event, and these append
 * to vectors or bump counters that the tests read afterwards. A test first sets up the control,
 * with or without pan-to-dismiss, then gives the text field focus, and may drag a finger over the
 * scroll view. Time moves through runFor, so animations and notifications need a long enough run
 * before their results are checked.
 */
#include <gtest/gtest.h>

#include "app/chatkit/XHKeyboardControl.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using chatkittest::ChatKitTest;

class XHKeyboardControlTest : public ChatKitTest {
protected:
    // The bar height of 45 matters to the drag tests: the keyboard's top is expected at finger y
    // plus 45.
    void SetUp() override {
        ChatKitTest::SetUp();
        scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 320, 568));
        scroll->setContentSize({320, 3000});
        window->addSubview(scroll);
        field = std::make_shared<ui::TextView>(ui::Rect(10, 20, 300, 36));
        window->addSubview(field);
        XHKeyboardControl::setMessageInputBarHeight(*scroll, 45);
        XHKeyboardControl::setKeyboardWillChange(*scroll, [this](ui::Rect r, ui::AnimationOptions o, double d, bool s) {
            changes.push_back({r, o, d, s});
        });
        XHKeyboardControl::setKeyboardDidChange(*scroll, [this](bool shown) { didChange.push_back(shown); });
        XHKeyboardControl::setKeyboardDidScrollToPoint(*scroll, [this](ui::Point p) { scrolledTo.push_back(p.y); });
        XHKeyboardControl::setKeyboardWillSnapBackToPoint(*scroll, [this](ui::Point p) { snappedTo.push_back(p.y); });
        XHKeyboardControl::setKeyboardWillBeDismissed(*scroll, [this] { ++dismissed; });
        // Giving up focus here lets a keyboard that was dragged away end as a real hide, as the
        // slide-away test expects.
        XHKeyboardControl::setKeyboardDidHide(*scroll, [this] {
            ++hidden;
            field->resignFirstResponder();
        });
    }

    // The 0.3 s run outlasts the keyboard's 0.25 s animation, so the frame is at rest on return. A
    // failed ASSERT here leaves this helper, not the calling test.
    void showKeyboard() {
        ASSERT_TRUE(field->becomeFirstResponder());
        runFor(0.3);
        ASSERT_TRUE(XHKeyboardControl::keyboardView(*scroll));
    }

    // A drag on the scroll view through the given y values (x 160), one step per 1/60 s.
    std::shared_ptr<ui::Touch> dragThrough(const std::vector<double>& ys) {
        // The list must not be empty, because front() is read at once. The touch is returned still
        // down, so the caller can move it further and chooses when to lift it.
        auto touch = ui::TouchSimulator::touchDown(window, {160, ys.front()});
        for (size_t i = 1; i < ys.size(); ++i) {
            runFor(1.0 / 60);
            ui::TouchSimulator::touchMove(window, touch, {160, ys[i]});
        }
        return touch;
    }

    // One will-change callback, with its arguments in the order they arrive.
    struct Change {
        ui::Rect rect;
        ui::AnimationOptions options;
        double duration;
        bool showing;
    };
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::TextView> field;
    std::vector<Change> changes;
    std::vector<bool> didChange;
    // Just the y of each reported point is kept.
    std::vector<double> scrolledTo, snappedTo;
    int dismissed = 0, hidden = 0;
};

TEST_F(XHKeyboardControlTest, CurvesBecomeAnimationOptions) {
    // Curves 0 to 3 map to the curve number shifted left by 16 bits, so 2 gives 131072. Other
    // values, negative ones included, give 0.
    const std::vector<std::pair<int64_t, ui::AnimationOptions>> cases = {
        {0, 0}, {1, 65536}, {2, 131072}, {3, 196608}, {4, 0}, {7, 0}, {-1, 0}};
    for (auto [curve, options] : cases) EXPECT_EQ(XHKeyboardControl::animationOptionsForCurve(curve), options) << curve;
}

TEST_F(XHKeyboardControlTest, NotificationsBecomeCallbacksWhileSetUp) {
    XHKeyboardControl::setupPanGestureControlKeyboardHide(scroll, false);
    showKeyboard();
    ASSERT_EQ(changes.size(), 1u);
    // The window is 568 high and the keyboard 216, so it rests at 568 - 216 = 352. When hidden it
    // keeps its size and sits at 568.
    EXPECT_EQ(changes[0].rect, ui::Rect(0, 352, 320, 216));
    EXPECT_EQ(changes[0].options, 0u);  // the keyboard's own curve (7) has no option bits
    EXPECT_EQ(changes[0].duration, 0.25);
    EXPECT_TRUE(changes[0].showing);
    EXPECT_EQ(didChange, std::vector<bool>{true});
    EXPECT_EQ(XHKeyboardControl::keyboardView(*scroll), ui::Keyboard::shared()->containerView());

    field->resignFirstResponder();
    runFor(0.3);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].rect, ui::Rect(0, 568, 320, 216));
    EXPECT_FALSE(changes[1].showing);
    EXPECT_EQ(didChange, (std::vector<bool>{true, false}));

    // A second set-up does not double the callbacks; taking it down ends them.
    XHKeyboardControl::setupPanGestureControlKeyboardHide(scroll, false);
    showKeyboard();
    // A doubled registration would have made this 4, as two changes were already recorded.
    EXPECT_EQ(changes.size(), 3u);
    XHKeyboardControl::disSetupPanGestureControlKeyboardHide(scroll, false);
    field->resignFirstResponder();
    runFor(0.3);
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(XHKeyboardControlTest, PanDragsTheKeyboardWithinItsRange) {
    XHKeyboardControl::setupPanGestureControlKeyboardHide(scroll, true);
    showKeyboard();
    auto container = ui::Keyboard::shared()->containerView();
    ASSERT_EQ(container->frame().origin.y, 352);

    // Upwards from rest: the keyboard never rises above where it rests.
    auto up = dragThrough({300, 280, 250, 200, 150});
    // Even the first finger position asks for 300 + 45 = 345, above the resting 352, so every step
    // is held at 352 and no scroll is reported.
    EXPECT_EQ(container->frame().origin.y, 352);
    EXPECT_TRUE(scrolledTo.empty());
    ui::TouchSimulator::touchUp(window, up);
    runFor(0.5);
    EXPECT_EQ(container->frame().origin.y, 352);
    EXPECT_EQ(snappedTo, std::vector<double>{352});

    // Down to y 400: the keyboard's top sits a bar's height under the finger; below the
    // screen it stops at the bottom; back up it does not pass its resting top.
    auto touch = dragThrough({300, 330, 360, 400});
    // 400 + 45 = 445, inside the range 352 to 568, so the keyboard follows the finger exactly.
    EXPECT_EQ(container->frame().origin.y, 445);
    EXPECT_EQ(scrolledTo.back(), 445);
    for (double y : {450.0, 500.0, 560.0}) {
        runFor(1.0 / 60);
        ui::TouchSimulator::touchMove(window, touch, {160, y});
    }
    // The last step asks for 560 + 45 = 605, which is cut to 568.
    EXPECT_EQ(container->frame().origin.y, 568);
    for (double y : {500.0, 400.0, 300.0}) {
        runFor(1.0 / 60);
        ui::TouchSimulator::touchMove(window, touch, {160, y});
    }
    // The way back asks for 545, 445 and 345, and the last is held at 352.
    EXPECT_EQ(container->frame().origin.y, 352);
    // Released moving up: back to rest in 0.2 s, and the resting point is reported.
    ui::TouchSimulator::touchUp(window, touch);
    // Read before time runs on, so the snap-back must be reported on release, not when the
    // animation ends.
    EXPECT_EQ(snappedTo.back(), 352);
    runFor(0.25);
    EXPECT_EQ(container->frame().origin.y, 352);
    EXPECT_EQ(dismissed, 0);
}

TEST_F(XHKeyboardControlTest, ReleasedMovingDownTheKeyboardSlidesAway) {
    XHKeyboardControl::setupPanGestureControlKeyboardHide(scroll, true);
    showKeyboard();
    auto container = ui::Keyboard::shared()->containerView();
    // The last step goes down from 400 to 420, which makes the release a dismissal and leaves the
    // keyboard's top at 465.
    auto touch = dragThrough({300, 330, 360, 400, 420});
    ui::TouchSimulator::touchUp(window, touch);
    EXPECT_EQ(dismissed, 1);
    runFor(0.15);
    // The presentation frame gives the position on screen in mid-animation; 0.15 s is half of the
    // slide.
    EXPECT_GT(container->presentationFrame().origin.y, 465);  // on its way down over 0.3 s
    EXPECT_LT(container->presentationFrame().origin.y, 568);
    // This brings the total to 0.35 s, past the end of the slide, so the hide callback has run
    // once.
    runFor(0.2);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(field->isFirstResponder());
    runFor(0.5);
    EXPECT_FALSE(ui::Keyboard::shared()->isVisible());
    // The next show brings the container back, visible, at rest.
    showKeyboard();
    EXPECT_FALSE(container->isHidden());
    EXPECT_EQ(container->frame().origin.y, 352);
}

TEST_F(XHKeyboardControlTest, WithoutPanToDismissDraggingLeavesTheKeyboard) {
    XHKeyboardControl::setupPanGestureControlKeyboardHide(scroll, false);
    showKeyboard();
    // The same drag as in the slide-away test, so the set-up flag alone accounts for the different
    // outcome.
    auto touch = dragThrough({300, 330, 360, 400, 420});
    ui::TouchSimulator::touchUp(window, touch);
    runFor(0.5);
    EXPECT_TRUE(scrolledTo.empty());
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(ui::Keyboard::shared()->containerView()->frame().origin.y, 352);
}

TEST_F(XHKeyboardControlTest, SlotsKeepFloatPrecisionAndReadZeroUnset) {
    auto other = std::make_shared<ui::ScrollView>();
    EXPECT_EQ(XHKeyboardControl::previousKeyboardY(*other), 0.0f);
    EXPECT_EQ(XHKeyboardControl::messageInputBarHeight(*other), 0.0f);
    XHKeyboardControl::setPreviousKeyboardY(*other, 352.1f);
    // 352.1 has no exact binary form, so this equality needs the very same float back.
    EXPECT_EQ(XHKeyboardControl::previousKeyboardY(*other), 352.1f);
    EXPECT_FALSE(XHKeyboardControl::keyboardWillChange(*other));
}

}  // namespace
