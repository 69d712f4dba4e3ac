/*
 * Drives gesture recognisers with simulated touches on a small view tree and checks both which
 * callbacks fire and which touches the views underneath still get. The fixture builds window, card
 * and button; the recogniser tests attach to the card, send touches through TouchSimulator and let
 * time pass with runFor, since tap and long press decisions depend on waiting. Callbacks made by
 * attach() write names into the shared list `fired`, which is cleared between scenarios. The pan
 * test instead records states and translations through targets of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/touch/LongPressGestureRecognizer.h"
#include "platform/ui/touch/PanGestureRecognizer.h"
#include "platform/ui/touch/SwipeGestureRecognizer.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::GestureRecognizerState;
using ui::Point;
using ui::Rect;
using ui::TouchSimulator;
using ui::View;

// Stands in for a button: counts touch-up-inside, as the control layer's buttons do.
class FakeButton : public View {
public:
    using View::View;
    // Marks the view as a control, so that a plain tap on it stays with the button and does not
    // fire the card's single-tap recogniser.
    bool isControl() const override { return true; }
    int upInside = 0;
    int cancelled = 0;
    void touchesBegan(const ui::TouchList&, const ui::Event&) override {}
    void touchesEnded(const ui::TouchList& touches, const ui::Event&) override {
        auto self = shared_from_this();
        // The release point is taken in the button's own coordinates, so it compares directly with
        // bounds(): a release at window (40, 40) is (10, 10) here and counts.
        if (bounds().contains(touches.front()->locationInView(self))) ++upInside;
    }
    void touchesCancelled(const ui::TouchList&, const ui::Event&) override { ++cancelled; }
};

// Records what reaches it and where.
class TouchLog : public View {
public:
    using View::View;
    std::vector<std::string> log;
    // Runs parallel to `log`: note() appends to both, so entry i is where event i happened, in
    // this view's coordinates.
    std::vector<Point> locations;
    void touchesBegan(const ui::TouchList& t, const ui::Event&) override { note("began", t); }
    void touchesMoved(const ui::TouchList& t, const ui::Event&) override { note("moved", t); }
    void touchesEnded(const ui::TouchList& t, const ui::Event&) override { note("ended", t); }
    void touchesCancelled(const ui::TouchList& t, const ui::Event&) override { note("cancelled", t); }

private:
    void note(const char* what, const ui::TouchList& t) {
        log.push_back(what);
        locations.push_back(t.front()->locationInView(shared_from_this()));
    }
};

class GestureTest : public testenv::Test {
protected:
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
    // Covers x 20 to 300 and y 20 to 220 in the window. The button inside it lands at (30, 30) to
    // (90, 70), so a touch at (250, 150) hits the card but misses the button.
    std::shared_ptr<View> card = std::make_shared<View>(Rect(20, 20, 280, 200));
    std::shared_ptr<FakeButton> button = std::make_shared<FakeButton>(Rect(10, 10, 60, 40));
    std::vector<std::string> fired;

    void SetUp() override {
        window->addSubview(card);
        card->addSubview(button);
    }
    // Creates a recogniser of type G whose callback logs `name`, and adds it to `to`. The name is
    // captured by value because the callback outlives this call.
    template <class G>
    std::shared_ptr<G> attach(const std::string& name, const std::shared_ptr<View>& to) {
        auto g = std::make_shared<G>([this, name](ui::GestureRecognizer& r) {
            // Accepts Ended for recognisers that report once, such as taps, and Began for the long
            // press, which reports while the finger is still down. A long press that is then
            // released can log its name twice, so its test reads `fired` before the release.
            if (r.state() == GestureRecognizerState::Ended || r.state() == GestureRecognizerState::Began)
                fired.push_back(name);
        });
        to->addGestureRecognizer(g);
        return g;
    }
};

TEST_F(GestureTest, TouchesReachTheHitViewWithLocationsInViewAndWindow) {
    // Placed below the card, which ends at y 220, so the card cannot take the touch.
    auto target = std::make_shared<TouchLog>(Rect(100, 250, 100, 100));
    window->addSubview(target);
    auto t = TouchSimulator::touchDown(window, {110, 260});
    TouchSimulator::touchMove(window, t, {130, 270});
    EXPECT_EQ(t->locationInWindow(), Point(130, 270));
    TouchSimulator::touchUp(window, t);
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "moved", "ended"}));
    // Window (110, 260) less the view's origin (100, 250) gives (10, 10). The release carries no
    // new position, so "ended" repeats the last move's (30, 20).
    EXPECT_EQ(target->locations, (std::vector<Point>{{10, 10}, {30, 20}, {30, 20}}));
    EXPECT_EQ(t->view(), target);
}

TEST_F(GestureTest, SingleAndDoubleTapAreTellApartWhenSingleWaitsForDouble) {
    auto single = attach<ui::TapGestureRecognizer>("single", card);
    auto twice = attach<ui::TapGestureRecognizer>("double", card);
    twice->setNumberOfTapsRequired(2);
    // Without this dependency the first tap of a double tap would already fire "single".
    single->requireGestureRecognizerToFail(twice);
    Point empty{250, 150};

    TouchSimulator::tap(window, empty);
    EXPECT_TRUE(fired.empty());  // still waiting for a second tap
    // Just past the interval the double tap can no longer complete; it fails and lets the waiting
    // single tap through.
    runFor(ui::TapGestureRecognizer::kTapInterval + 0.01);
    EXPECT_EQ(fired, std::vector<std::string>{"single"});

    fired.clear();
    TouchSimulator::doubleTap(window, empty);
    // The extra second gives a wrongly delayed "single" time to show up.
    runFor(1);
    EXPECT_EQ(fired, std::vector<std::string>{"double"});

    fired.clear();
    TouchSimulator::tap(window, empty);
    runFor(1);
    TouchSimulator::tap(window, empty);  // too late to be a double
    runFor(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"single", "single"}));
}

TEST_F(GestureTest, ButtonKeepsItsTapUnderATapRecogniserBesideADoubleTap) {
    attach<ui::TapGestureRecognizer>("card tap", card);
    TouchSimulator::tap(button);
    runFor(1);
    EXPECT_EQ(button->upInside, 1);
    EXPECT_TRUE(fired.empty());

    // Off the button the recogniser works as usual.
    TouchSimulator::tap(window, {250, 150});
    EXPECT_EQ(fired, std::vector<std::string>{"card tap"});

    fired.clear();
    // The card has just this one recogniser, so front() is the one attached above; removing it
    // leaves the double tap to act alone.
    card->removeGestureRecognizer(card->gestureRecognizers().front());
    auto twice = attach<ui::TapGestureRecognizer>("double", card);
    twice->setNumberOfTapsRequired(2);
    TouchSimulator::tap(button);
    EXPECT_EQ(button->upInside, 1);  // held back while a second tap could come
    runFor(1);
    EXPECT_EQ(button->upInside, 2);
    EXPECT_TRUE(fired.empty());

    TouchSimulator::doubleTap(button);
    runFor(1);
    EXPECT_EQ(fired, std::vector<std::string>{"double"});
    // Neither tap of the pair reaches touch-up-inside: the count stays at 2, and the button is
    // told through touchesCancelled instead.
    EXPECT_EQ(button->upInside, 2);  // the double tap took the button's touches
    EXPECT_GE(button->cancelled, 1);
}

TEST_F(GestureTest, LongPressFiresAfterItsMinimumDurationOnly) {
    auto press = attach<ui::LongPressGestureRecognizer>("press", card);
    press->setMinimumPressDuration(0.4);
    // Lies at (120, 120) to (170, 170) in the window, so the presses at (150, 150) hit this view
    // while the recogniser sits on its superview.
    auto target = std::make_shared<TouchLog>(Rect(100, 100, 50, 50));
    card->addSubview(target);

    TouchSimulator::longPress(window, {150, 150}, 0.39);
    runFor(1);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(target->log.back(), "ended");

    auto t = TouchSimulator::touchDown(window, {150, 150});
    runFor(0.39);
    EXPECT_TRUE(fired.empty());
    // Brings the hold to 0.41 s, past the 0.4 s minimum, with the finger still down.
    runFor(0.02);
    EXPECT_EQ(fired, std::vector<std::string>{"press"});
    EXPECT_EQ(press->state(), GestureRecognizerState::Began);
    EXPECT_EQ(target->log.back(), "cancelled");  // the view lost the touch to the recogniser
    TouchSimulator::touchUp(window, t);
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);  // reset for the next press

    fired.clear();
    auto moving = TouchSimulator::touchDown(window, {150, 150});
    runFor(0.2);
    TouchSimulator::touchMove(window, moving, {180, 150});  // wandered off: no long press
    // The hold now totals 0.7 s, well over the minimum, so it is the 30 point move at 0.2 s that
    // ruled the press out.
    runFor(0.5);
    TouchSimulator::touchUp(window, moving);
    EXPECT_TRUE(fired.empty());
}

TEST_F(GestureTest, PanReportsTranslationVelocityAndStates) {
    std::vector<GestureRecognizerState> states;
    std::vector<Point> translations;
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->addTarget([&](ui::GestureRecognizer& g) {
        auto& p = static_cast<ui::PanGestureRecognizer&>(g);
        states.push_back(p.state());
        translations.push_back(p.translationInView(card));
    });
    // Scaling works about the card's centre (160, 120), which is where the drags start, so the
    // whole drag stays inside the enlarged card.
    card->setTransform(ui::AffineTransform::scale(2, 2));  // translations come in card points
    card->addGestureRecognizer(pan);

    TouchSimulator::drag(window, {{160, 120}, {160, 220}}, 0.5);
    // An assertion that ends the test, because states[1] is read below.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureRecognizerState::Began);
    EXPECT_EQ(states[1], GestureRecognizerState::Changed);
    EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
    EXPECT_NEAR(translations.back().x, 0, 1e-9);
    EXPECT_NEAR(translations.back().y, 50, 1e-9);  // 100 window points at scale 2

    // Velocity: 100 points in 0.5 s in the window, half that in the card.
    states.clear();
    Point velocity;
    // Added beside the first target, which goes on recording. Sampling at Changed keeps the last
    // velocity seen during the movement; nullptr asks for window coordinates, hence 100 / 0.5 =
    // 200.
    pan->addTarget([&](ui::GestureRecognizer& g) {
        if (g.state() == GestureRecognizerState::Changed)
            velocity = static_cast<ui::PanGestureRecognizer&>(g).velocityInView(nullptr);
    });
    TouchSimulator::drag(window, {{160, 120}, {160, 220}}, 0.5);
    EXPECT_NEAR(velocity.y, 200, 1e-6);

    // More fingers than allowed: nothing starts.
    pan->setMaximumNumberOfTouches(1);
    states.clear();
    // Both fingers are down before either moves, so the 80 point move of the first one happens
    // with two touches against a maximum of one.
    auto a = TouchSimulator::touchDown(window, {150, 120});
    auto b = TouchSimulator::touchDown(window, {170, 120});
    TouchSimulator::touchMove(window, a, {150, 200});
    TouchSimulator::touchUp(window, a);
    TouchSimulator::touchUp(window, b);
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, SwipeRecognisesOnlyItsDirection) {
    auto left = attach<ui::SwipeGestureRecognizer>("left", card);
    left->setDirection(ui::SwipeDirectionLeft);
    TouchSimulator::swipe(window, {250, 150}, ui::SwipeDirectionRight);
    EXPECT_TRUE(fired.empty());
    TouchSimulator::swipe(window, {250, 150}, ui::SwipeDirectionLeft);
    EXPECT_EQ(fired, std::vector<std::string>{"left"});
    fired.clear();
    // Covers 100 points leftwards in 2 s, 50 points a second: the direction is right, so speed
    // alone decides.
    TouchSimulator::drag(window, {{250, 150}, {150, 150}}, 2.0);  // too slow to be a swipe
    EXPECT_TRUE(fired.empty());
}

}  // namespace
