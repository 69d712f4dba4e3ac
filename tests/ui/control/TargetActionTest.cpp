/*
 * Checks how a button delivers touches to registered targets and named actions. A table of wirings
 * runs through one parameterised test: the case's function registers handlers on a button, one tap
 * is simulated, and the counters of two receiver objects are compared with the case's numbers. The
 * other tests build their own button and cover ownership of targets, the disabled state, dragging
 * off, titles per state and an untitled button lying over another view. Tests that send touches
 * first put the button into a visible window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control/Button.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::ControlEvent;
using ui::Rect;

// Receives the actions and counts them. One handler takes the sender and the other takes nothing,
// so both signatures go through addTarget.
class Screen {
public:
    int likes = 0;
    int shares = 0;
    std::vector<std::string> log;
    // The sender's tag goes into the log entry, which lets a test tell which control was passed:
    // tag 7 gives "like7".
    void doLike(const std::shared_ptr<ui::Button>& sender) {
        ++likes;
        log.push_back("like" + std::to_string(sender->tag()));
    }
    void doShare() { ++shares; }
};

struct WiringCase {
    const char* name;
    // Runs after the button is in the window and before the tap; the two screens are passed as
    // first and second receiver.
    std::function<void(ui::Button&, const std::shared_ptr<Screen>&, const std::shared_ptr<Screen>&)> wire;
    // Expected counts after a single tap. The shares are compared for the first screen.
    int likesFirst, likesSecond, shares;
};

// What the test list shows of a case.
void PrintTo(const WiringCase& c, std::ostream* os) { *os << c.name; }

class TargetActionTest : public testenv::Test, public ::testing::WithParamInterface<WiringCase> {};

TEST_P(TargetActionTest, ActionsRunOncePerTap) {
    const auto& c = GetParam();
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto button = std::make_shared<ui::Button>(Rect(10, 10, 100, 44));
    button->setTag(7);
    window->addSubview(button);
    auto first = std::make_shared<Screen>(), second = std::make_shared<Screen>();
    c.wire(*button, first, second);
    // Stops here if the tap reports failure; otherwise the cases that expect zeros would pass
    // without testing anything.
    ASSERT_TRUE(ui::TouchSimulator::tap(button));
    EXPECT_EQ(first->likes, c.likesFirst) << c.name;
    EXPECT_EQ(second->likes, c.likesSecond) << c.name;
    EXPECT_EQ(first->shares, c.shares) << c.name;
    // The log stays empty where doLike does not run on the first screen, as in the named-action
    // case, whose lambda raises the counter directly. Calling front() on an empty vector would be
    // undefined.
    if (!first->log.empty()) {
        EXPECT_EQ(first->log.front(), "like7");
    }
}

// The three numbers closing each case are likesFirst, likesSecond and shares. The case names
// contain spaces, which googletest does not accept in test names, so the generator passes them
// through caseName together with the index.
INSTANTIATE_TEST_SUITE_P(
    Wiring, TargetActionTest,
    ::testing::Values(
        WiringCase{"once", [](ui::Button& b, auto f, auto) { b.addTarget(f, &Screen::doLike, ControlEvent::TouchUpInside); },
                   1, 0, 0},
        WiringCase{"the same target-action twice (a reused cell re-wired)",
                   [](ui::Button& b, auto f, auto) {
                       b.addTarget(f, &Screen::doLike, ControlEvent::TouchUpInside);
                       // Target, method and event all match the first registration, so one tap
                       // must give 1 like, not 2.
                       b.addTarget(f, &Screen::doLike, ControlEvent::TouchUpInside);
                   },
                   1, 0, 0},
        WiringCase{"two targets with the same action",
                   [](ui::Button& b, auto f, auto s) {
                       b.addTarget(f, &Screen::doLike, ControlEvent::TouchUpInside);
                       // The target differs, so both registrations count and each screen gets one
                       // like.
                       b.addTarget(s, &Screen::doLike, ControlEvent::TouchUpInside);
                   },
                   1, 1, 0},
        WiringCase{"two actions of one target",
                   [](ui::Button& b, auto f, auto) {
                       b.addTarget(f, &Screen::doLike, ControlEvent::TouchUpInside);
                       b.addTarget(f, &Screen::doShare, ControlEvent::TouchUpInside);
                       // The method is part of what identifies a registration: doLike and doShare
                       // both stay, while the repeated doShare adds nothing, giving 1 like and 1
                       // share.
                       b.addTarget(f, &Screen::doShare, ControlEvent::TouchUpInside);
                   },
                   1, 0, 1},
        WiringCase{"a named action without a target twice",
                   [](ui::Button& b, auto f, auto) {
                       // Each pass makes a fresh closure and closures cannot be compared, so the
                       // name "like" has to mark the second registration as a repeat.
                       for (int i = 0; i < 2; ++i)
                           b.addAction("like", [f](const ui::ControlPtr&) { ++f->likes; }, ControlEvent::TouchUpInside);
                   },
                   1, 0, 0},
        WiringCase{"removed",
                   [](ui::Button& b, auto f, auto) {
                       b.addTarget(f, &Screen::doLike, ControlEvent::TouchUpInside);
                       b.removeTarget(f, &Screen::doLike, ControlEvent::TouchUpInside);
                   },
                   0, 0, 0},
        WiringCase{"another event does not fire on a tap",
                   [](ui::Button& b, auto f, auto) { b.addTarget(f, &Screen::doLike, ControlEvent::ValueChanged); }, 0, 0,
                   0}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name, 24); });

class ControlTest : public testenv::Test {};

TEST_F(ControlTest, TargetsAreHeldWeaklyAndDisabledControlsSendNothing) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto button = std::make_shared<ui::Button>(Rect(10, 10, 100, 44));
    window->addSubview(button);
    auto screen = std::make_shared<Screen>();
    // Watches the screen's lifetime without prolonging it.
    std::weak_ptr<Screen> weak = screen;
    button->addTarget(screen, &Screen::doShare, ControlEvent::TouchUpInside);
    button->setEnabled(false);
    ui::TouchSimulator::tap(button);
    // The screen is still alive at this point, so the zero comes from the disabled button and not
    // from a lost target.
    EXPECT_EQ(screen->shares, 0);
    // Enabled again so that the second tap is not held back by the disabled state.
    button->setEnabled(true);
    // Drops the test's own reference; if the button held the target strongly, the weak pointer
    // would not expire.
    screen.reset();
    EXPECT_TRUE(weak.expired());
    ui::TouchSimulator::tap(button);  // the target is gone: nothing runs, nothing crashes
}

TEST_F(ControlTest, DraggingOffAndLiftingOutsideIsTouchUpOutside) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto button = std::make_shared<ui::Button>(Rect(10, 10, 100, 44));
    window->addSubview(button);
    std::vector<std::string> events;
    // The inner lambda copies n, since the parameter is gone by the time a touch arrives, and
    // refers to events so that all four handlers append to one list.
    auto note = [&](const char* n) { return [&events, n](const ui::ControlPtr&) { events.push_back(n); }; };
    button->addAction("down", note("down"), ControlEvent::TouchDown);
    button->addAction("exit", note("exit"), ControlEvent::TouchDragExit);
    button->addAction("inside", note("upInside"), ControlEvent::TouchUpInside);
    button->addAction("outside", note("upOutside"), ControlEvent::TouchUpOutside);
    // The button spans x 10 to 110 and y 10 to 54, so (50, 30) lies inside it and (50, 300) far
    // below. The returned touch is passed on so that the move and the lift continue the same
    // gesture.
    auto t = ui::TouchSimulator::touchDown(window, {50, 30});
    EXPECT_TRUE(button->isHighlighted());
    ui::TouchSimulator::touchMove(window, t, {50, 300});
    EXPECT_FALSE(button->isHighlighted());
    ui::TouchSimulator::touchUp(window, t);
    // Comparing the whole list checks the order and also that "upInside" was not sent.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "upOutside"}));
}

TEST_F(ControlTest, ButtonShowsTheTitleOfItsState) {
    auto button = std::make_shared<ui::Button>(Rect(0, 0, 100, 44));
    button->setTitle("关注");
    // Normal and selected have their own titles; highlighted gets none, which sets up the fallback
    // below.
    button->setTitle("已关注", ui::ControlState::Selected);
    EXPECT_EQ(button->currentTitle(), "关注");
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "已关注");
    button->setHighlighted(true);  // highlighted + selected falls back to selected
    EXPECT_EQ(button->currentTitle(), "已关注");
}

}  // namespace

namespace {

TEST_F(ControlTest, ClearButtonOverAnImageTakesTheTap) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto picture = std::make_shared<ui::View>(Rect(20, 20, 80, 80));
    picture->setBackgroundColor(ui::Color::red());
    window->addSubview(picture);
    auto clear = std::make_shared<ui::Button>(Rect(20, 20, 80, 80));
    // Same frame as the picture but added later, so it lies on top although it has no title, image
    // or colour.
    window->addSubview(clear);
    int taps = 0;
    clear->addAction("headTapped", [&](const ui::ControlPtr&) { ++taps; }, ControlEvent::TouchUpInside);
    // Given as a window point, the centre of both views (20 + 40 = 60), so the touch has to find
    // its view itself.
    ASSERT_TRUE(ui::TouchSimulator::tap(window, {60, 60}));
    EXPECT_EQ(taps, 1);
}

}  // namespace
