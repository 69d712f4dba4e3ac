/*
 * Shows a guide overlay that covers the screen except for one hole, with an arrow nodding towards
 * it on a timer. A touch in the hole tells the delegate and takes down the overlay, the timer and
 * any layer laid over the keyboard, while touches elsewhere are swallowed. The fixture puts a real
 * button under the overlay to prove this, and moves simulated time on to watch the nods. Dropping
 * the guide has to clean up in the same way as touching the hole.
 */
#include <gtest/gtest.h>

#include "app/shell/TQNewUserGuide.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

class CountingDelegate : public TQNewUserGuideDelegate {
public:
    int clicks = 0;
    void afterClickButton() override { ++clicks; }
};

class NewUserGuideTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // Counts presses that get through to the screen below; it must stay at 0 while the guide
        // is up.
        screenButton->addAction("pressed", [this](const std::shared_ptr<ui::Control>&) { ++screenPresses; },
                                ui::ControlEvent::TouchUpInside);
        window->addSubview(screenButton);
        guide->setDelegate(delegate);
    }
    void show(Rect hole, bool round = false, std::shared_ptr<ui::View> keyboard = nullptr) {
        // The view passed in only carries the hole's frame. It is in no window, so its frame is
        // taken as window coordinates.
        guide->guideActionViewInitWithButtonFrame(std::make_shared<ui::View>(hole), round, keyboard);
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::Button> screenButton = std::make_shared<ui::Button>(Rect(0, 500, 320, 60));
    int screenPresses = 0;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<TQNewUserGuide> guide = std::make_shared<TQNewUserGuide>(
        ui::Image::filled({320, 568}, 2, ui::Color::black().withAlpha(0.5)), ui::Image::filled({60, 60}, 2, ui::Color::red()));
};

TEST_F(NewUserGuideTest, ArrowSitsBelowAnUpperHoleAboveOtherwiseAndNodsToIt) {
    struct Case {
        Rect hole;
        Rect arrow;
        double nod;  // towards the hole
    };
    // Below the hole the arrow starts 15 points under its bottom edge: 160 + 15 = 175. Above, it
    // ends 23 points before the top edge: 400 - 23 - 55 = 322. A hole that starts at 284, half of
    // 568, counts as lower. The last case shows that fractions are cut off: 159.9 + 15 = 174.9
    // becomes 174.
    for (const auto& c : std::vector<Case>{{Rect(20, 100, 60, 60), Rect(33, 175, 40, 55), -10},
                                           {Rect(20, 400, 60, 60), Rect(33, 322, 40, 55), 10},
                                           {Rect(20, 284, 60, 60), Rect(33, 206, 40, 55), 10},  // exactly half: lower
                                           {Rect(20.7, 99.9, 60, 60), Rect(33, 174, 40, 55), -10}}) {
        // A guide without any images must still place and move its arrow.
        guide = std::make_shared<TQNewUserGuide>(nullptr, nullptr);
        show(c.hole);
        ASSERT_TRUE(guide->arrowView());
        EXPECT_EQ(guide->arrowView()->frame(), c.arrow);
        EXPECT_EQ(guide->arrowView()->superview(), guide->guideDialogView());
        runFor(0.9);
        EXPECT_EQ(guide->arrowView()->frame(), c.arrow);  // the first nod comes after a second
        // Now 1.1 seconds in, just past the first nod. The later checks at 1.6 and 2.1 seconds
        // find the arrow back at rest and then moved again.
        runFor(0.2);
        Rect moved = c.arrow;
        moved.origin.y += c.nod;
        EXPECT_EQ(guide->arrowView()->frame(), moved);
        runFor(0.5);
        EXPECT_EQ(guide->arrowView()->frame(), c.arrow);
        runFor(0.5);
        EXPECT_EQ(guide->arrowView()->frame(), moved);
        guide->removeGuideView();
    }
}

TEST_F(NewUserGuideTest, OverlayCoversTheScreenHoleImageRoundOnlyWhenAsked) {
    // The round hole comes first, so the same guide shown again has to lose the rounding. The
    // radius of 30 is half of the 60-point side.
    for (bool round : {true, false}) {
        show(Rect(20, 100, 60, 60), round);
        auto overlay = guide->guideDialogView();
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->superview(), window);
        EXPECT_EQ(overlay->frame(), Rect(0, 0, 320, 568));
        EXPECT_EQ(guide->holeButton()->frame(), Rect(20, 100, 60, 60));
        EXPECT_EQ(guide->holeImageView()->frame(), Rect(20, 100, 60, 60));
        EXPECT_EQ(guide->holeImageView()->layer().cornerRadius(), round ? 30 : 0);
        EXPECT_EQ(guide->holeImageView()->clipsToBounds(), round);
        guide->removeGuideView();
    }
}

TEST_F(NewUserGuideTest, OnlyTheHoleTakesATouchItEndsTheGuideAndTellsOnce) {
    show(Rect(20, 100, 60, 60), true);
    ui::TouchSimulator::tap(window, {160, 530});  // the screen's own button, under the overlay
    EXPECT_EQ(screenPresses, 0);
    EXPECT_EQ(delegate->clicks, 0);
    EXPECT_TRUE(guide->guideDialogView()->superview());

    auto touch = ui::TouchSimulator::touchDown(window, {50, 130});  // touch down is enough
    EXPECT_EQ(delegate->clicks, 1);
    // The guide is already gone when the finger lifts, and the count must stay at 1.
    ui::TouchSimulator::touchUp(window, touch);
    EXPECT_FALSE(guide->guideDialogView()->superview());
    EXPECT_FALSE(guide->guideTimer());
    const Rect rest = guide->arrowView()->frame();
    // Long enough for about three more nods if the timer were still running.
    runFor(3);
    EXPECT_EQ(guide->arrowView()->frame(), rest);  // no further nods
    EXPECT_FALSE(guide->arrowView()->hasRunningAnimations());
    ui::TouchSimulator::tap(window, {50, 130});
    EXPECT_EQ(delegate->clicks, 1);
    // The same point as the first tap: with the overlay gone, the button at y 500 to 560 gets it.
    ui::TouchSimulator::tap(window, {160, 530});
    EXPECT_EQ(screenPresses, 1);
}

TEST_F(NewUserGuideTest, KeyboardLayerBlocksTheKeyboardUntilTheHoleIsTouched) {
    auto field = std::make_shared<ui::TextField>(Rect(10, 60, 300, 40));
    window->addSubview(field);
    // The keyboard has to be up before its host view is asked for, because the guide lays its
    // blocking layer over that view.
    field->becomeFirstResponder();
    runFor(0.5);
    auto host = ui::Keyboard::hostView();
    show(Rect(20, 100, 60, 60), false, host);
    ASSERT_TRUE(guide->testView());
    EXPECT_EQ(guide->testView()->superview(), host);
    EXPECT_EQ(guide->testView()->frame(), Rect(0, 0, host->frame().size.width, host->frame().size.height));
    auto keyboardWindow = ui::Keyboard::shared()->window();
    // A point 100 below the top of the keyboard's host view, in the keyboard's own window. Hit
    // testing shows which view would take a key press there.
    const ui::Point inKeys{160, host->frame().origin.y + 100};
    EXPECT_EQ(keyboardWindow->hitTest(inKeys, nullptr), guide->testView());

    ui::TouchSimulator::tap(window, {50, 130});
    EXPECT_FALSE(guide->testView()->superview());
    EXPECT_NE(keyboardWindow->hitTest(inKeys, nullptr), guide->testView());
}

TEST_F(NewUserGuideTest, WithoutANormalWindowNothingIsShown) {
    // The only window is now at alert level, so the guide finds no normal one to cover.
    window->setWindowLevel(ui::WindowLevelAlert);
    show(Rect(20, 100, 60, 60));
    EXPECT_FALSE(guide->guideDialogView());
    EXPECT_FALSE(guide->guideTimer());
    EXPECT_FALSE(guide->isShown());
}

TEST_F(NewUserGuideTest, ADroppedGuideStopsItsTimerAndTakesItsOverlayAlong) {
    show(Rect(20, 100, 60, 60));
    // Weak pointers, so that the test does not itself keep the timer and the overlay alive after
    // the guide is dropped.
    std::weak_ptr<fnd::Timer> timer = guide->guideTimer();
    std::weak_ptr<ui::Button> overlay = guide->guideDialogView();
    guide.reset();
    runFor(2);
    // Something else may still hold the object for a while; then it is enough that the timer is
    // stopped and the overlay detached.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    EXPECT_TRUE(overlay.expired() || !overlay.lock()->superview());
    // Only the screen's own button is left.
    EXPECT_EQ(window->subviews().size(), 1u);
}

}  // namespace
