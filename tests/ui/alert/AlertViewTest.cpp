/*
 * Shows alerts and action sheets, dismisses them by title, by index or by simulated touch, and
 * checks what the delegate is told. Screen is the delegate for both kinds and logs each dismissal,
 * so a test taps first and then reads the outcome from its two lists. AlertKeysTest puts either
 * kind over a focused input and checks that typing is refused until a tap dismisses the cover. The
 * testenv::Test base resets the shared instances around each test and puts the clock in manual
 * mode, so runFor counts in manual time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/alert/ActionSheet.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The pointer serves as an identity to compare with; it does not keep the alert or sheet alive, so
// it must not be dereferenced.
struct Dismissal {
    const void* alert;
    long index;
};

class Screen : public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
public:
    // Filled in order of dismissal, which need not be the order of showing.
    std::vector<Dismissal> alerts, sheets;
    void didDismissWithButtonIndex(ui::AlertView& a, long index) override {
        EXPECT_FALSE(a.isVisible());  // gone from the screen before the delegate hears of it
        alerts.push_back({&a, index});
    }
    // Chosen over the overload above by parameter type, so a sheet's dismissal cannot end up in
    // `alerts`.
    void didDismissWithButtonIndex(ui::ActionSheet& s, long index) override { sheets.push_back({&s, index}); }
};

struct AlertCase {
    const char* name;
    // One way of pressing a button; the test asserts that it returns true, so a press that missed
    // fails there and not at the index check.
    std::function<bool(ui::AlertView&)> tap;
    long expected;
};

// What the test list shows of a case.
void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.name; }

class AlertViewTest : public testenv::Test, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(AlertViewTest, DelegateGetsTheButtonIndex) {
    auto screen = std::make_shared<Screen>();
    // The cancel title takes index 0 and the other titles follow from 1, so "赏个五星" is button 1.
    auto alert = std::make_shared<ui::AlertView>("五星好评送抽卡", "五星好评，立刻免费获得3次抽卡！只有一次机会哦！", screen,
                                                 "骄傲滴拒绝", std::vector<std::string>{"赏个五星"});
    alert->show();
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->window()->windowLevel(), ui::WindowLevelAlert);
    EXPECT_EQ(ui::AlertView::topAlert(), alert);
    ASSERT_TRUE(GetParam().tap(*alert));
    // Asserted, not expected: with an empty list the element reads below would be out of range.
    ASSERT_EQ(screen->alerts.size(), 1u);
    EXPECT_EQ(screen->alerts[0].alert, alert.get());
    EXPECT_EQ(screen->alerts[0].index, GetParam().expected);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// Names are cut to 24 characters at an underscore: "2_through_the_touch_simulator" has 29, and the
// last underscore within reach is at 19, which leaves "2_through_the_touch".
INSTANTIATE_TEST_SUITE_P(
    Taps, AlertViewTest,
    ::testing::Values(AlertCase{"by title", [](ui::AlertView& a) { return a.tapButtonWithTitle("赏个五星"); }, 1},
                      AlertCase{"by index", [](ui::AlertView& a) { return a.tapButtonAtIndex(0); }, 0},
                      AlertCase{"through the touch simulator",
                                [](ui::AlertView& a) { return ui::TouchSimulator::tap(a.buttonViewAtIndex(1)); }, 1}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name, 24); });

class AlertTest : public testenv::Test {};

// Both alerts share one delegate and the same button titles, so the pointer passed to the delegate
// is what tells them apart.
TEST_F(AlertTest, TwoAlertsAreToldApartAndNoTitleIsFine) {
    auto screen = std::make_shared<Screen>();
    auto skill = std::make_shared<ui::AlertView>(std::nullopt, "skill", screen, "取消", std::vector<std::string>{"确定"});
    auto reveal = std::make_shared<ui::AlertView>(std::nullopt, "当前为变身，是否请求现身？", screen, "取消",
                                                  std::vector<std::string>{"确定"});
    skill->show();
    reveal->show();
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 2u);
    EXPECT_EQ(ui::AlertView::topAlert(), reveal);
    // An unknown title reports false and dismisses nothing: `skill` can still be tapped below, and
    // exactly two dismissals are logged.
    EXPECT_FALSE(skill->tapButtonWithTitle("no such button"));
    // Shown last but dismissed first, so `reveal` comes first in the log with index 1 and `skill`
    // second with index 0.
    ASSERT_TRUE(reveal->tapButtonWithTitle("确定"));
    ASSERT_TRUE(skill->tapButtonWithTitle("取消"));
    ASSERT_EQ(screen->alerts.size(), 2u);
    EXPECT_EQ(screen->alerts[0].alert, reveal.get());
    EXPECT_EQ(screen->alerts[0].index, 1);
    EXPECT_EQ(screen->alerts[1].alert, skill.get());
    EXPECT_EQ(screen->alerts[1].index, 0);
}

// Checks ownership through a weak pointer: the alert outlives the test's own reference while it is
// shown, and is destroyed once dismissed.
TEST_F(AlertTest, ShownAlertNeedsNoOtherOwner) {
    auto screen = std::make_shared<Screen>();
    std::weak_ptr<ui::AlertView> weak;
    {
        auto alert = std::make_shared<ui::AlertView>("t", "m", screen, "OK");
        alert->show();
        weak = alert;
    }
    ASSERT_FALSE(weak.expired());
    // The pointer from lock() is a temporary that ends with this statement, so it cannot hold the
    // alert alive when expiry is checked next.
    ASSERT_TRUE(weak.lock()->tapButtonAtIndex(0));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(screen->alerts.size(), 1u);
}

TEST_F(AlertTest, ActionSheetPutsCancelLast) {
    auto screen = std::make_shared<Screen>();
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<ui::ActionSheet>(std::nullopt, screen, "取消", std::nullopt,
                                                   std::vector<std::string>{"广告", "色情", "反动"});
    // Unlike an alert, where cancel is button 0, a sheet numbers its other buttons first: the
    // three here take 0 to 2 and cancel gets 3.
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(window);
    ASSERT_TRUE(sheet->isVisible());
    ASSERT_TRUE(sheet->tapButtonWithTitle("色情"));
    ASSERT_EQ(screen->sheets.size(), 1u);
    EXPECT_EQ(screen->sheets[0].index, 1);
    EXPECT_TRUE(screen->alerts.empty());
}

// A modal alert or sheet is the only thing that takes input: keys typed while it is up reach no
// text input behind it (the keyboard stays where it is), and the input types again once it is
// dismissed by a tap.
struct CoverCase {
    const char* name;
    // True puts a TextView under the cover, false a TextField.
    bool textView;
    // True covers the input with an ActionSheet, false with an AlertView.
    bool sheet;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class AlertKeysTest : public testenv::Test, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(AlertKeysTest, KeysReachNoInput) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    std::shared_ptr<ui::View> input;
    // Reads the text through the concrete type captured by the lambda, since `input` holds the
    // field or text view as a plain View.
    std::function<std::string()> text;
    if (GetParam().textView) {
        auto view = std::make_shared<ui::TextView>(ui::Rect(20, 100, 280, 80));
        text = [view] { return view->text(); };
        input = view;
    } else {
        auto field = std::make_shared<ui::TextField>(ui::Rect(20, 100, 280, 40));
        text = [field] { return field->text(); };
        input = field;
    }
    window->addSubview(input);
    // Focus has to come before typing, as the keys go to the first responder.
    ASSERT_TRUE(input->becomeFirstResponder());
    ASSERT_TRUE(ui::KeyboardTester::type("13800138000"));
    runFor(0.5);

    auto screen = std::make_shared<Screen>();
    std::shared_ptr<ui::AlertView> alert;
    std::shared_ptr<ui::ActionSheet> sheet;
    if (GetParam().sheet) {
        sheet = std::make_shared<ui::ActionSheet>(std::nullopt, screen, "取消", std::nullopt,
                                                  std::vector<std::string>{"举报"});
        sheet->showInView(window);
    } else {
        alert = std::make_shared<ui::AlertView>("验证码获取失败", "手机号未注册", screen, "确定");
        alert->show();
    }
    // The keyboard is still up, but the keys reach no input: the helper says so, so a test that
    // types under an alert fails where it types.
    EXPECT_FALSE(ui::KeyboardTester::type("123456"));
    // Deleting and return are tried as well as typing, since each could change the input by a path
    // of its own; the text check below would catch a lost "000" as well as an added "123456".
    EXPECT_FALSE(ui::KeyboardTester::deleteBackward(3));
    EXPECT_FALSE(ui::KeyboardTester::pressReturn());
    EXPECT_TRUE(ui::Keyboard::shared()->isCoveredByModalWindow());
    EXPECT_EQ(text(), "13800138000");
    // The keyboard reports no current input although the field or text view is still first
    // responder. Keeping that status is what lets typing resume after the tap without asking for
    // focus again.
    EXPECT_EQ(ui::Keyboard::shared()->currentInput(), nullptr);
    EXPECT_TRUE(ui::Keyboard::shared()->isVisible());
    EXPECT_TRUE(input->isFirstResponder());

    // Button 0 differs by kind: on the sheet it is "举报", because cancel comes last, and on the
    // alert it is the cancel button "确定". Either one dismisses the cover.
    ASSERT_TRUE(ui::TouchSimulator::tap(sheet ? sheet->buttonViewAtIndex(0) : alert->buttonViewAtIndex(0)));
    runFor(0.5);
    ASSERT_TRUE(ui::KeyboardTester::type("9"));
    // The earlier text plus "9" and nothing else: the keys refused under the cover were dropped,
    // not held back and delivered later.
    EXPECT_EQ(text(), "138001380009");
}

// The two flags in all four combinations. The limit of 28 leaves these names whole; the longest,
// "1_text_view_under_an_alert", has 26 characters.
INSTANTIATE_TEST_SUITE_P(Inputs, AlertKeysTest,
                         ::testing::Values(CoverCase{"field under an alert", false, false},
                                           CoverCase{"text view under an alert", true, false},
                                           CoverCase{"field under a sheet", false, true},
                                           CoverCase{"text view under a sheet", true, true}),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name, 28); });

}  // namespace
