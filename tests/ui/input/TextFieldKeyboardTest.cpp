/*
 * Drives text fields by taps, focus changes and simulated typing, and checks the keyboard's
 * notifications and frames, the field's own editing notifications, the delegate's say over input,
 * and the masking of secure entry. The first fixture records notifications into two lists, one for
 * the keyboard and one for a single field, and tests compare those lists after advancing time with
 * runFor. Time matters because the "did" notifications arrive only once the keyboard's animation
 * has run. Typing goes to whichever field is first responder, so focus comes before any simulated
 * key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Keyboard;
using ui::Rect;

// One keyboard notification with its user info unpacked, kept by value so that it can be compared
// after the callback has returned.
struct Seen {
    std::string name;
    Rect begin, end;
    double duration;
    int64_t curve;
};

// Two fields share one window so that focus can move between them without the keyboard going down.
class TextFieldKeyboardTest : public testenv::Test {
protected:
    // The window and fields are in place before the observers are added, so the lists hold only
    // what a test itself causes.
    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(field);
        window->addSubview(other);
        auto center = fnd::NotificationCenter::defaultCenter();
        for (const char* name : {Keyboard::kWillShowNotification, Keyboard::kDidShowNotification,
                                 Keyboard::kWillHideNotification, Keyboard::kDidHideNotification,
                                 Keyboard::kWillChangeFrameNotification})
            center->addObserver(this, name, [this](const fnd::Notification& n) {
                seen.push_back({n.name, ui::rectFromValue(n.userInfo[Keyboard::kFrameBeginUserInfoKey]),
                                ui::rectFromValue(n.userInfo[Keyboard::kFrameEndUserInfoKey]),
                                n.userInfo[Keyboard::kAnimationDurationUserInfoKey].asDouble(),
                                n.userInfo[Keyboard::kAnimationCurveUserInfoKey].asInt()});
            });
        // These observers are limited to the notification object of the first field, so editing in
        // the other one leaves fieldNotes untouched.
        for (const char* name : {ui::TextField::kTextDidChangeNotification, ui::TextField::kTextDidBeginEditingNotification,
                                 ui::TextField::kTextDidEndEditingNotification})
            center->addObserver(this, name, [this](const fnd::Notification& n) { fieldNotes.push_back(n.name); },
                                field->notificationObject().get());
    }
    // One call drops every observer registered under this fixture. Their callbacks capture the
    // fixture, so they must not outlive it.
    void TearDown() override { fnd::NotificationCenter::defaultCenter()->removeObserver(this); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& s : seen) out.push_back(s.name);
        return out;
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    std::shared_ptr<ui::TextField> other = std::make_shared<ui::TextField>(Rect(10, 200, 300, 40));
    std::vector<Seen> seen;
    std::vector<std::string> fieldNotes;
};

TEST_F(TextFieldKeyboardTest, KeyboardNotificationsCarryFramesDurationAndCurve) {
    ASSERT_TRUE(ui::TouchSimulator::tap(field));  // a tap makes the field first responder
    ASSERT_TRUE(field->isFirstResponder());
    // No time has passed yet, so only the two "will" notifications are there; the "did" one needs
    // the 0.25 second animation to finish, which the 0.3 second run covers.
    EXPECT_EQ(names(), (std::vector<std::string>{Keyboard::kWillShowNotification, Keyboard::kWillChangeFrameNotification}));
    runFor(0.3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].name, Keyboard::kDidShowNotification);
    // All three carry the same move: from just below the 568 point screen up by the keyboard's 216
    // points, to y 352.
    for (auto& s : seen) {
        EXPECT_EQ(s.begin, Rect(0, 568, 320, 216)) << s.name;
        EXPECT_EQ(s.end, Rect(0, 352, 320, 216)) << s.name;
        EXPECT_EQ(s.duration, 0.25);
        EXPECT_EQ(s.curve, 7);
    }
    // The keyboard lives in its own window above the normal level; its container is findable.
    auto host = Keyboard::hostView();
    ASSERT_TRUE(host->window());
    EXPECT_GT(host->window()->windowLevel(), ui::WindowLevelNormal);
    EXPECT_EQ(host->frame(), Rect(0, 352, 320, 216));

    // Moving to another field keeps the keyboard up: nothing is hidden.
    seen.clear();
    // Focus passes straight to the other field with no resign in between; a resign first would
    // start the hiding checked further down.
    ASSERT_TRUE(other->becomeFirstResponder());
    runFor(0.5);
    EXPECT_TRUE(names().empty());

    other->resignFirstResponder();
    runFor(0.5);
    ASSERT_EQ(names(), (std::vector<std::string>{Keyboard::kWillHideNotification, Keyboard::kWillChangeFrameNotification,
                                                 Keyboard::kDidHideNotification}));
    // Hiding reports the same two frames with begin and end swapped.
    EXPECT_EQ(seen[0].begin, Rect(0, 352, 320, 216));
    EXPECT_EQ(seen[0].end, Rect(0, 568, 320, 216));
    EXPECT_FALSE(Keyboard::shared()->isVisible());
}

TEST_F(TextFieldKeyboardTest, TabletKeyboardIsTaller) {
    // The idiom is set before the keyboard comes up, so the first frames it announces already have
    // the tablet height: 568 - 264 puts the top at y 304.
    ui::Device::currentDevice()->setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    field->becomeFirstResponder();
    runFor(0.3);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().end, Rect(0, 568 - 264, 320, 264));
}

TEST_F(TextFieldKeyboardTest, OnlyTypingSendsChangeNotifications) {
    field->setText("set by code");
    EXPECT_TRUE(fieldNotes.empty());
    field->becomeFirstResponder();
    ASSERT_TRUE(ui::KeyboardTester::type("你好"));
    ASSERT_TRUE(ui::KeyboardTester::deleteBackward());
    field->setText("again by code");
    // The three changes are the two typed characters and the one delete; neither setText adds an
    // entry. The list is compared before editing ends, so the end notification is checked on its
    // own below.
    EXPECT_EQ(fieldNotes, (std::vector<std::string>{ui::TextField::kTextDidBeginEditingNotification,
                                                   ui::TextField::kTextDidChangeNotification,
                                                   ui::TextField::kTextDidChangeNotification,
                                                   ui::TextField::kTextDidChangeNotification}));
    EXPECT_EQ(field->text(), "again by code");
    window->endEditing(true);
    EXPECT_EQ(fieldNotes.back(), ui::TextField::kTextDidEndEditingNotification);
}

TEST_F(TextFieldKeyboardTest, DelegateCanRefuseCharactersAndHearsReturn) {
    // Allows at most three UTF-16 units, computed as the length after the edit: current text minus
    // the replaced range plus the new string. Counting units rather than characters is what makes
    // an emoji cost two.
    struct Limit : ui::TextFieldDelegate {
        int returns = 0;
        bool shouldChangeCharactersInRange(ui::TextField& f, ui::TextRange range, const std::string& s) override {
            return ui::utf16Length(f.text()) - range.length + ui::utf16Length(s) <= 3;
        }
        bool textFieldShouldReturn(ui::TextField&) override {
            ++returns;
            return true;
        }
    };
    auto limit = std::make_shared<Limit>();
    field->setDelegate(limit);
    field->setReturnKeyType(ui::ReturnKeyType::Send);
    field->setEnablesReturnKeyAutomatically(true);
    field->becomeFirstResponder();
    ui::KeyboardTester::pressSend();  // empty: the Send key is disabled
    EXPECT_EQ(limit->returns, 0);
    // Characters are offered to the delegate one at a time: after "ab" the emoji would give 2 + 2
    // = 4 and is refused, then "c" gives 3 and is accepted. A refusal drops that character and not
    // the rest of the string.
    ui::KeyboardTester::type("ab😀c");
    EXPECT_EQ(field->text(), "abc");  // the emoji counts two, so it would have made four
    ui::KeyboardTester::pressSend();
    EXPECT_EQ(limit->returns, 1);
    // Typing with no keyboard up types nothing.
    field->resignFirstResponder();
    runFor(0.5);
    EXPECT_FALSE(ui::KeyboardTester::type("x"));
}

}  // namespace

namespace {

// Secure entry: typed text stays the field's text but is shown (painted and read out) as
// one dot a character, also while it is being edited.
class SecureEntryTest : public testenv::Test {};

// Compares the secure field with a plain field of the same size that really contains the dots, so
// the check covers the painted pixels as well as the reported string.
TEST_F(SecureEntryTest, ShowsOneDotACharacterAndKeepsTheTypedText) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto secure = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    auto plain = std::make_shared<ui::TextField>(Rect(10, 200, 300, 40));
    window->addSubview(secure);
    window->addSubview(plain);
    secure->setSecureTextEntry(true);

    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"pa55", "●●●●"}, Case{"密码", "●●"}, Case{"", ""}}) {
        // Clears the previous case's text, as typing would otherwise add to it and the comparison
        // with the typed string would fail.
        secure->setText("");
        ASSERT_TRUE(secure->becomeFirstResponder());
        // The empty case types nothing and checks that an empty field shows no dots.
        if (*c.typed) {
            ASSERT_TRUE(ui::KeyboardTester::type(c.typed));
        }
        EXPECT_EQ(secure->text(), c.typed) << "what was typed is kept";
        // Checked while the field is still first responder, so masking is proven during editing
        // too.
        EXPECT_EQ(secure->displayedText(), c.shown);
        // Painted exactly like a plain field holding the dots: no glyph of the secret shows.
        plain->setText(c.shown);
        // Only this field had focus. Giving it up puts both in the same state before painting,
        // because the images are compared byte for byte and an editing mark such as a caret would
        // make them differ.
        secure->resignFirstResponder();
        auto a = ui::Renderer::render(*secure);
        auto b = ui::Renderer::render(*plain);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->pngData(), b->pngData()) << c.typed;
    }
    secure->setSecureTextEntry(false);
    secure->setText("pa55");
    EXPECT_EQ(secure->displayedText(), "pa55") << "secure entry off shows the text again";
}

}  // namespace
