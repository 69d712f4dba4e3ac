/*
 * Checks how view animations behave over time by stepping the manual clock with runFor and
 * comparing two states of a view. The model (frame, alpha, transform) takes its final value at
 * once, while the presentation values show what is on screen at that moment. Completions arrive
 * through the run loop with a flag that tells a finished animation from one cut short, so tests
 * turn the loop before reading it. The fixture's view sits in a window, because leaving the window
 * ends animations.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/view/View.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;
using ui::View;

class AnimationTest : public testenv::Test {
protected:
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
    std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 100, 100));
    void SetUp() override { window->addSubview(view); }
};

TEST_F(AnimationTest, ModelJumpsPresentationMovesAndCompletionRunsOnceAtTheEnd) {
    std::vector<bool> done;
    View::animate(
        1.0, 0.5, ui::AnimationOptionCurveLinear,
        [&] {
            view->setFrame(Rect(100, 200, 50, 50));
            view->setAlpha(0);
            view->setBackgroundColor(ui::Color::red());
        },
        [&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(view->frame(), Rect(100, 200, 50, 50));
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->presentationFrame(), Rect(0, 0, 100, 100));  // the delay shows the old state

    // The delay of 0.5 uses up the first half second, so the curve is at 0.5 of its one second: x
    // goes 0 to 100 and shows 50, y 0 to 200 shows 100, and the sides 100 to 50 show 75.
    runFor(0.5 + 0.5);  // half way through a linear curve
    EXPECT_EQ(view->presentationFrame(), Rect(50, 100, 75, 75));
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.5);
    EXPECT_DOUBLE_EQ(view->presentationBackgroundColor().r, 0.5);
    EXPECT_TRUE(done.empty());

    runFor(0.5);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_FALSE(view->hasRunningAnimations());
    EXPECT_EQ(view->presentationFrame(), Rect(100, 200, 50, 50));
    // Well past the end, to catch a completion that would run a second time.
    runFor(2);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(AnimationTest, CurvesShapeTheProgress) {
    struct Case {
        ui::AnimationOptions curve;
        bool aheadOfLinearAtQuarter;
    } cases[] = {{ui::AnimationOptionCurveEaseIn, false},
                 {ui::AnimationOptionCurveEaseOut, true},
                 {ui::AnimationOptionCurveEaseInOut, false},
                 {ui::animationOptionsForCurve(ui::AnimationCurve::Keyboard), true}};
    for (auto& c : cases) {
        // Set outside an animation block, so the centre is back at x = 50 at once and each curve
        // starts from the same place.
        view->setFrame(Rect(0, 0, 100, 100));
        View::animate(1.0, 0, c.curve, [&] { view->setCenter({150, 50}); });
        runFor(0.25);
        double x = view->presentation().center.x;
        // A linear curve would be at 50 + 0.25 * 100 = 75 after a quarter of the second, so 75
        // divides the curves that start fast from those that start slowly.
        EXPECT_EQ(x > 75, c.aheadOfLinearAtQuarter) << c.curve;
        EXPECT_GT(x, 50);
        runFor(1);
        EXPECT_EQ(view->presentation().center.x, 150);
    }
}

TEST_F(AnimationTest, LaterAnimationOfTheSamePropertyTakesOverFromWhatIsShown) {
    std::vector<std::pair<int, bool>> done;
    View::animate(
        1.0, 0, ui::AnimationOptionCurveLinear, [&] { view->setCenter({150, 50}); },
        [&](bool f) { done.emplace_back(1, f); });
    runFor(0.5);  // shown at x = 100
    View::animate(
        1.0, 0, ui::AnimationOptionCurveLinear, [&] { view->setCenter({50, 50}); },
        [&](bool f) { done.emplace_back(2, f); });
    EXPECT_EQ(view->presentation().center.x, 100);  // no jump
    // Takes no time but turns the loop, which delivers the completion of the animation that was
    // replaced.
    runFor(0);
    EXPECT_EQ(done, (std::vector<std::pair<int, bool>>{{1, false}}));
    runFor(0.5);
    // The second animation starts from the 100 that was shown, not from the model's 150, so half
    // way to 50 it is at 100 - 25 = 75.
    EXPECT_EQ(view->presentation().center.x, 75);
    runFor(0.5);
    EXPECT_EQ(done, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));

    // A plain set outside any block also ends the running animation.
    std::optional<bool> third;
    View::animate(1.0, [&] { view->setAlpha(0.2); }, [&](bool f) { third = f; });
    view->setAlpha(1);
    runFor(0);
    EXPECT_EQ(third, false);
    EXPECT_EQ(view->presentationAlpha(), 1);
}

TEST_F(AnimationTest, LeavingTheWindowEndsAnimationsUnfinished) {
    auto child = std::make_shared<View>(Rect(0, 0, 10, 10));
    view->addSubview(child);
    std::optional<bool> result;
    View::animate(1.0, [&] { child->setAlpha(0); }, [&](bool f) { result = f; });
    runFor(0.2);
    // Removes the parent, not the animated child: leaving the window with an ancestor ends the
    // child's animation too, and the child then shows its model alpha of 0.
    view->removeFromSuperview();
    runFor(0);
    EXPECT_EQ(result, false);
    EXPECT_FALSE(child->hasRunningAnimations());
    EXPECT_EQ(child->presentationAlpha(), 0);
}

TEST_F(AnimationTest, OffOrZeroDurationApplyAtOnceAndCompleteOnTheNextTurn) {
    for (bool off : {true, false}) {
        SCOPED_TRACE(off ? "animations off" : "zero duration");
        // The switch is static and so applies to views in general. Each pass has one cause at
        // work: a duration of 2 with animations off, then a duration of 0 with them on.
        View::setAnimationsEnabled(!off);
        std::optional<bool> result;
        view->setFrame(Rect(0, 0, 100, 100));
        View::animate(off ? 2.0 : 0.0, [&] { view->setFrame(Rect(10, 10, 20, 20)); }, [&](bool f) { result = f; });
        EXPECT_EQ(view->presentationFrame(), Rect(10, 10, 20, 20));
        EXPECT_FALSE(view->hasRunningAnimations());
        // Even with nothing to animate, the completion does not run inside the call to animate; a
        // caller can finish its own work before hearing back.
        EXPECT_FALSE(result.has_value());
        runFor(0);
        EXPECT_EQ(result, true);
    }
    View::setAnimationsEnabled(true);
}

// Blending the matrix entries would give a = 0.5 and b = 1 half way, a scale of about 1.12. The
// checks for scale 1.5 and an angle of M_PI / 4 hold when rotation and scale are interpolated
// separately.
TEST_F(AnimationTest, TransformAnimatesThroughRotationNotThroughZero) {
    View::animate(1.0, 0, ui::AnimationOptionCurveLinear,
                  [&] { view->setTransform(ui::AffineTransform::rotation(M_PI / 2).scaled(2, 2)); });
    runFor(0.5);
    auto t = view->presentationTransform();
    // Half way: a quarter of a half turn, scale 1.5.
    EXPECT_NEAR(std::hypot(t.a, t.b), 1.5, 1e-9);
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 4, 1e-9);
    // Ends at 1.1 seconds, past the duration, where the shown transform must equal the model
    // exactly and not just nearly.
    runFor(0.6);
    EXPECT_EQ(view->presentationTransform(), view->transform());
}

TEST_F(AnimationTest, FlipTransitionSwapsViewsAndReportsProgress) {
    auto front = std::make_shared<View>(Rect(0, 0, 50, 50));
    auto back = std::make_shared<View>(Rect(0, 0, 50, 50));
    auto spare = std::make_shared<View>();
    view->addSubview(spare);
    // Placed below `spare`, so the check after the transition can tell that `back` took over the
    // slot of `front` and was not added on top.
    view->insertSubview(front, 0);
    std::optional<bool> result;
    View::transition(front, back, 0.6, ui::AnimationOptionTransitionFlipFromLeft, [&](bool f) { result = f; });
    EXPECT_EQ(view->subviews(), (std::vector<ui::ViewPtr>{back, spare}));
    EXPECT_EQ(front->superview(), nullptr);
    runFor(0.3);
    // The running transition is kept by the parent of the swapped views, as `front` has already
    // left the hierarchy.
    auto state = view->activeTransition();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->kind, ui::transitionOf(ui::AnimationOptionTransitionFlipFromLeft));
    EXPECT_NEAR(state->progress, 0.5, 1e-9);
    EXPECT_FALSE(result.has_value());
    runFor(0.31);  // past the end: sums of clock steps may round below 0.6
    EXPECT_EQ(result, true);
    EXPECT_FALSE(view->activeTransition().has_value());
}

}  // namespace
