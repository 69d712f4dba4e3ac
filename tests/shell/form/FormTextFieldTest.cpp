/*
 * Exercises text fields that validate themselves, step through a form from a toolbar, keep clear
 * of the keyboard and take dates from a picker. The fixture puts three fields in one view inside a
 * scroll view and lets a layout pass number them, which the toolbar's previous and next steps
 * build on. Focus drives most of the rest: when a field becomes first responder, its toolbar,
 * keyboard and picker come up and the form may scroll. How editing ends matters too, since Done
 * scrolls the form back and fills in an empty date, while a plain resign does not scroll back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/KJTextField.h"
#include "app/shell/TQTextField.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

class ChangeCounter : public KJTextFieldDelegate {
public:
    int changes = 0;
    void textFieldDidChangeState() override { ++changes; }
};

// A form as the entry screens build it: fields in one view inside a scroll view.
class FormTextFieldTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // The content leaves 1000 - 568 = 432 points to scroll, more than the 298 the lowest field
        // needs above the keyboard.
        scroll->setContentSize({320, 1000});
        window->addSubview(scroll);
        scroll->addSubview(form);
        // The first two fields end at 140 and 200 in the window and stay visible above the
        // keyboard. The third starts at 500 and would be covered.
        for (double y : {0.0, 60.0, 400.0}) {
            auto f = TQTextField::create(Rect(20, y, 280, 40));
            fields.push_back(f);
            form->addSubview(f);
        }
        runFor(0.1);  // the first layout numbers the form
    }
    // The keyboard is shared by the whole process, so focus is given up and the hiding is run to
    // its end before the next test starts.
    void TearDown() override {
        for (auto& f : fields) f->resignFirstResponder();
        runFor(0.5);
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::ScrollView> scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::View> form = std::make_shared<ui::View>(Rect(0, 100, 320, 600));
    std::vector<std::shared_ptr<TQTextField>> fields;
};

TEST_F(FormTextFieldTest, ValidationTable) {
    struct Case {
        bool required;
        bool email;
        std::string text;
        bool valid;
    };
    const std::string longLocal(300, 'a');
    // The two rules are separate: an email field rejects the empty string even when it is not
    // required. The quoted and bracketed addresses check that the rule covers the less common
    // forms as well.
    const std::vector<Case> cases{
        {true, false, "", false},
        {true, false, " ", true},  // only the empty string fails "required"
        {false, false, "", true},
        {true, true, "", false},
        {false, true, "", false},
        {false, true, "someone@example.com", true},
        {false, true, "first.last+tag@mail.example.org", true},
        {false, true, "\"john..doe\"@example.com", true},
        {false, true, "\"john doe\"@example.com", false},  // a bare space is no quoted character
        {false, true, "x@[192.168.0.1]", true},
        {false, true, "x@[300.1.1.1]", false},
        {false, true, "someone@example", false},
        {false, true, "two..dots@example.com", false},
        {false, true, "no-at-sign", false},
        {false, true, "a b@example.com", false},
        {false, true, "someone@example.com\n", false},
        {false, true, "用户@example.com", false},
        {false, true, longLocal + "@example.com", false},
    };
    auto field = fields[0];
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\"");
        // One field serves all the cases, so both flags are set each time and nothing carries over
        // from the case before.
        field->setRequired(c.required);
        field->setEmailField(c.email);
        field->setText(c.text);
        EXPECT_EQ(field->validate(), c.valid);
        // validate() also keeps its result, which isValid() gives back without another check.
        EXPECT_EQ(field->isValid(), c.valid);
    }
}

TEST_F(FormTextFieldTest, DelegateHearsTypedChangesOnlyAfterValidation) {
    auto counter = std::make_shared<ChangeCounter>();
    auto field = fields[0];
    field->setKJDelegate(counter);
    field->setRequired(true);
    field->setText("set in code");
    EXPECT_EQ(counter->changes, 0);
    // Neither this text set in code nor the validate() call counts as a change: the total after
    // typing is exactly 2.
    field->setText("");
    field->validate();
    ASSERT_TRUE(field->becomeFirstResponder());
    // One call for each typed character. The field was invalid while empty and turns valid here
    // without a new call to validate(), so typing checks it again.
    ui::KeyboardTester::type("ab");
    EXPECT_EQ(counter->changes, 2);
    EXPECT_TRUE(field->isValid());
    ui::KeyboardTester::deleteBackward(2);
    EXPECT_EQ(counter->changes, 4);
    EXPECT_FALSE(field->isValid());
}

TEST_F(FormTextFieldTest, FormIsNumberedAndPreviousNextSkipDisabledFields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        // Tags follow the order in the form, 0 to 2, and each field knows the whole list.
        EXPECT_EQ(fields[i]->tag(), int(i));
        EXPECT_EQ(fields[i]->textFields().size(), 3u);
    }
    auto& first = fields[0];
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_EQ(first->inputAccessoryView(), first->toolbar());
    ASSERT_EQ(first->toolbar()->items().size(), 4u);
    EXPECT_EQ(first->toolbar()->items()[0]->title(), "上一项");
    EXPECT_EQ(first->toolbar()->items()[1]->title(), "下一项");
    EXPECT_EQ(first->toolbar()->items()[3]->systemItem(), ui::BarButtonItem::SystemItem::Done);
    EXPECT_FALSE(first->previousBarButton()->isEnabled());
    EXPECT_TRUE(first->nextBarButton()->isEnabled());

    // With field 1 disabled, Next has to go from 0 straight to 2, and Previous from 2 straight
    // back to 0. Field 2 is the last one, so its Next button is off.
    fields[1]->setEnabled(false);
    first->nextBarButton()->tap();
    EXPECT_TRUE(fields[2]->isFirstResponder());
    EXPECT_TRUE(fields[2]->isToolBarCommand() == false);  // editing began after the command
    EXPECT_FALSE(fields[2]->nextBarButton()->isEnabled());
    EXPECT_TRUE(fields[2]->previousBarButton()->isEnabled());
    EXPECT_TRUE(ui::Keyboard::shared()->isVisible());

    fields[2]->previousBarButton()->tap();
    EXPECT_TRUE(first->isFirstResponder());

    // With the only other enabled field gone, the first field has nowhere to go.
    fields[2]->setEnabled(false);
    // The first field is already being edited, so its buttons are brought up to date by this call
    // and not by a new start of editing.
    first->setBarButtonNeedsDisplayAtTag(first->tag());
    EXPECT_FALSE(first->nextBarButton()->isEnabled());
    first->nextBarButton()->tap();
    EXPECT_TRUE(first->isFirstResponder());
}

TEST_F(FormTextFieldTest, FieldIsKeptAboveTheKeyboardAndDoneScrollsTheFormBack) {
    auto& low = fields[2];
    ASSERT_TRUE(low->becomeFirstResponder());
    runFor(1);
    const double keyboardHeight = low->keyboardSize().height;
    EXPECT_EQ(keyboardHeight, 216 + 44);  // the keys and the toolbar above them
    // 568 - (260 + 44 + 22) = 242 is the lowest y a field may reach. The field's bottom is at 540,
    // so the form scrolls by 540 - 242 = 298.
    const double visible = 568 - (keyboardHeight + 44 + 22);
    // Its bottom (100 + 400 + 40 in the window) sits exactly on the line.
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 100 + 400 + 40 - visible}));
    EXPECT_TRUE(low->keyboardIsShown());
    low->toolbar()->items()[3]->tap();
    runFor(1);
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 0}));

    // Reached with Next while the keyboard stays up, the low field scrolls the same way,
    // and Done brings the form back to its top.
    ASSERT_TRUE(fields[1]->becomeFirstResponder());
    runFor(1);
    // The second field's bottom, 100 + 60 + 40 = 200, is above the line at 242, so nothing moves
    // yet.
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 0}));
    fields[1]->nextBarButton()->tap();
    runFor(1);
    EXPECT_TRUE(low->isFirstResponder());
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 100 + 400 + 40 - visible}));
    low->toolbar()->items()[3]->tap();
    runFor(1);
    EXPECT_FALSE(ui::Keyboard::shared()->isVisible());
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 0}));
    // The mark left by Done is cleared again, so it does not carry over to the next time editing
    // ends.
    EXPECT_FALSE(low->isDoneCommand());
}

TEST_F(FormTextFieldTest, VisibleFieldStaysStillHidingTheKeyboardKeepsOffset) {
    // Its bottom is at 140, well above the line at 242.
    ASSERT_TRUE(fields[0]->becomeFirstResponder());
    runFor(1);
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 0}));
    fields[0]->resignFirstResponder();
    runFor(1);

    ASSERT_TRUE(fields[2]->becomeFirstResponder());
    runFor(1);
    const auto scrolled = scroll->contentOffset();
    EXPECT_GT(scrolled.y, 0);
    fields[2]->resignFirstResponder();  // the screen ends editing: no scroll back
    runFor(1);
    EXPECT_EQ(scroll->contentOffset(), scrolled);
}

TEST_F(FormTextFieldTest, DateFieldWritesTheCalendarYearAndFillsTodayOnlyOnDone) {
    fnd::Clock::shared().setWall(1420027200);  // 2014-12-31 12:00 UTC: the week-based year is already 2015
    const std::string today = fnd::DateFormatter("MM/dd/yy", fnd::TimeZone::device()).string({1420027200});
    // Six characters, "12/31/", come before the year. The check also guards the setup: in a device
    // time zone twelve or more hours ahead of UTC the date would already be in 2015.
    ASSERT_EQ(today.substr(6), "14");
    auto& date = fields[0];
    date->setDateField(true);
    ASSERT_TRUE(date->becomeFirstResponder());
    auto picker = date->datePicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->datePickerMode(), ui::DatePicker::Mode::Date);
    date->nextBarButton()->tap();  // moving on leaves it empty
    EXPECT_EQ(date->text(), "");

    ASSERT_TRUE(date->becomeFirstResponder());
    // Done on an empty date field takes the current day. The Next button above left the field
    // empty.
    date->toolbar()->items()[3]->tap();
    EXPECT_EQ(date->text(), today);

    // Editing again starts the picker at the written date; turning it writes the text.
    ASSERT_TRUE(date->becomeFirstResponder());
    // Editing has begun anew, so the picker is fetched again and not taken from the first round.
    picker = date->datePicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(fnd::DateFormatter("MM/dd/yy", fnd::TimeZone::device()).string(picker->date()), today);
    // Two days of 86400 seconds after December 31 is January 2, so now the calendar year itself is
    // 15.
    picker->pickDate({1420027200 + 86400 * 2});
    EXPECT_EQ(date->text().substr(6), "15");

    // A text that does not read as a date leaves the picker at its own default.
    date->resignFirstResponder();
    date->setText("soon");
    ASSERT_TRUE(date->becomeFirstResponder());
    EXPECT_TRUE(date->datePicker());

    auto& time = fields[1];
    time->setTimeField(true);
    time->setDateFormat("HH:mm");
    ASSERT_TRUE(time->becomeFirstResponder());
    EXPECT_EQ(time->datePicker()->datePickerMode(), ui::DatePicker::Mode::Time);
    time->toolbar()->items()[3]->tap();
    // "HH:mm" always gives five characters. The value itself depends on the device's time zone, so
    // only the length is checked.
    EXPECT_EQ(time->text().size(), 5u);
}

TEST_F(FormTextFieldTest, ThemedFieldInsetsItsTextAndPaintsAGreyPlaceholder) {
    auto& f = fields[0];
    // 10 points come off the left and right and 5 off the top and bottom: 280 - 20 = 260 and 40 -
    // 10 = 30.
    EXPECT_EQ(f->textRectForBounds(Rect(0, 0, 280, 40)), Rect(10, 5, 260, 30));
    EXPECT_EQ(f->editingRectForBounds(Rect(0, 0, 280, 40)), Rect(10, 5, 260, 30));
    EXPECT_EQ(f->borderStyle(), ui::TextBorderStyle::None);
    EXPECT_EQ(f->font(), ui::Font::systemFont(17));
    EXPECT_EQ(f->backgroundColor(), ui::Color::clear());
    // Full blocks paint solid areas, so there are pixels in the plain placeholder colour and not
    // just blended glyph edges.
    f->setPlaceholder("████████");
    auto painted = ui::Renderer::render(*f, 2);
    bool grey = false, beyond = false;
    for (int x = 0; x < painted->pixelWidth(); ++x)
        for (int y = 0; y < painted->pixelHeight(); ++y) {
            auto c = painted->colorAt(x, y);
            // The background is clear, so a nearly opaque pixel belongs to the text. Fainter ones
            // are soft edges and would blur both checks.
            if (c.a < 0.9) continue;
            if (std::abs(c.r - 182.0 / 255) < 0.03 && std::abs(c.b - 183.0 / 255) < 0.03) grey = true;
            // Drawn at scale 2, the 15 points become 30 pixels. One pixel is allowed for the edge,
            // so columns 0 to 28 must be empty.
            if (x < 2 * 15 - 1) beyond = true;  // nothing left of the 10 + 5 inset
        }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(beyond);
}

}  // namespace
