/*
 * Checks the forms described by the login, register and entry objects, from their sections and
 * rows to what a tap does. formForObject builds a description whose rows read and write the object
 * behind it, and a FormView made from that description sends a tap either up the view hierarchy as
 * an action or to openSubform. The later steps of a test reuse the form and the views made earlier
 * in it.
 */
#include <gtest/gtest.h>

#include "app/spare/form/TQEntryForm.h"
#include "platform/kinds/form/FormActionResponder.h"
#include "platform/kinds/form/FormView.h"
#include "tests/spare/SpareShots.h"

namespace {

// Collects the row titles in order, so one comparison covers the number, the order and the wording
// of a section's rows.
std::vector<std::string> titles(const kinds::FormSection& section) {
    std::vector<std::string> out;
    for (const auto& r : section.rows) out.push_back(r.title);
    return out;
}

// A screen that answers the log-in action only.
class LoginScreen : public ui::View, public kinds::FormActionResponder {
public:
    LoginScreen() : ui::View(ui::Rect(0, 0, 320, 568)) {}
    bool respondsToFormAction(const std::string& action) const override { return action == "submitLogin:"; }
    void performFormAction(const std::string& action, const kinds::FormRow&) override { performed.push_back(action); }
    std::vector<std::string> performed;
};

// Adds nothing to the environment fixture; it only gives these tests their own suite name.
class FormDefinitionsTest : public testenv::Test {};

TEST_F(FormDefinitionsTest, LoginFormIsItsPropertiesThenTheButton) {
    auto form = kinds::FormDescription::formForObject(std::make_shared<TQLoginForm>());
    ASSERT_EQ(form->sections.size(), 2u);
    EXPECT_FALSE(form->sections[0].header);
    EXPECT_EQ(titles(form->sections[0]), (std::vector<std::string>{"Username", "Password"}));
    EXPECT_EQ(form->sections[0].rows[1].type, kinds::FormFieldType::Password);
    // This header is set while the first section has none. Comparing with an optional that holds a
    // string would fail if the header were missing.
    EXPECT_EQ(form->sections[1].header, std::optional<std::string>(""));
    ASSERT_EQ(form->sections[1].rows.size(), 1u);
    EXPECT_EQ(form->sections[1].rows[0].title, "Login");
    EXPECT_EQ(form->sections[1].rows[0].action, "submitLogin:");
    EXPECT_EQ(form->sections[1].rows[0].type, kinds::FormFieldType::Button);
}

// The object describes five fields: four become rows of the first section, and the fifth is the
// button, which stands in a section of its own.
TEST_F(FormDefinitionsTest, RegisterFormListsItsFiveFieldsAndShowsTheGender) {
    auto object = std::make_shared<TQRegisterForm>();
    auto form = kinds::FormDescription::formForObject(object);
    ASSERT_EQ(form->sections.size(), 2u);
    EXPECT_EQ(titles(form->sections[0]), (std::vector<std::string>{"Username", "Password", "Avatar", "Gender"}));
    EXPECT_EQ(form->sections[1].rows[0].title, "Register");
    EXPECT_EQ(form->sections[1].rows[0].action, "submitRegister:");

    const auto* gender = form->rowWithKey("gender");
    ASSERT_TRUE(gender);
    EXPECT_EQ(gender->type, kinds::FormFieldType::Option);
    EXPECT_EQ(gender->options, (std::vector<fnd::Value>{0, 1}));
    struct Case {
        int64_t stored;
        std::string shown;
    };
    // The form was built before these changes, so the row must read the object each time it is
    // asked for its text. 0 and 1 are the offered options; 2 and -1 lie outside them and show as
    // empty text.
    for (const Case& c : {Case{0, "Male"}, Case{1, "Female"}, Case{2, ""}, Case{-1, ""}}) {
        object->gender = c.stored;
        EXPECT_EQ(gender->detailText(), c.shown) << c.stored;
    }
    // The text "0" is not the number 0, so it has no gender text.
    EXPECT_FALSE(TQRegisterForm::genderText(fnd::Value("0")));

    // rows edit the object they were built from
    form->rowWithKey("username")->set("小舟");
    EXPECT_EQ(object->username, "小舟");
    form->rowWithKey("password")->set("secret");
    // The row shows one asterisk per character: six for "secret".
    EXPECT_EQ(form->rowWithKey("password")->detailText(), "******");  // never shown in the clear

    // each call builds new descriptions
    auto a = object->fields(), b = object->fields();
    // Both lists are counted after the second call. Had that call added to a shared list, there
    // would be ten entries instead of five.
    EXPECT_EQ(a->size(), 5u);
    EXPECT_EQ(b->size(), 5u);
}

TEST_F(FormDefinitionsTest, EntryFormShowsLoginInPlaceAndRegistrationBehindARow) {
    auto entry = std::make_shared<TQEntryForm>();
    EXPECT_TRUE(entry->loginFormField().isInline);
    EXPECT_EQ(entry->loginFormField().header, std::optional<std::string>("Login"));
    EXPECT_EQ(entry->registerFormField().header, std::optional<std::string>("Not Registerd?"));

    auto form = kinds::FormDescription::formForObject(entry);
    // The inline login form brings its two sections, fields and button, and registration adds one
    // more, which makes three.
    ASSERT_EQ(form->sections.size(), 3u);
    EXPECT_EQ(form->sections[0].header, std::optional<std::string>("Login"));
    EXPECT_EQ(titles(form->sections[0]), (std::vector<std::string>{"Username", "Password"}));
    EXPECT_EQ(titles(form->sections[1]), (std::vector<std::string>{"Login"}));
    EXPECT_EQ(form->sections[2].header, std::optional<std::string>("Not Registerd?"));
    ASSERT_EQ(form->sections[2].rows.size(), 1u);
    const auto& registerRow = form->sections[2].rows[0];
    EXPECT_EQ(registerRow.title, "Register");
    ASSERT_TRUE(registerRow.subform);
    EXPECT_EQ(registerRow.subform->sections[0].rows.size(), 4u);

    // The key is found inside the inline form, and the write lands in the nested login object.
    form->rowWithKey("username")->set("li");
    EXPECT_EQ(entry->loginForm->username, "li");

    // actions go along the responder chain to whoever answers them
    auto screen = std::make_shared<LoginScreen>();
    auto view = kinds::FormView::make(screen->bounds(), form);
    // The view has to be inside the screen before a row is selected, because the action travels up
    // from the view to its parents.
    screen->addSubview(view);
    EXPECT_TRUE(view->selectRow(1, 0));
    EXPECT_EQ(screen->performed, (std::vector<std::string>{"submitLogin:"}));
    std::shared_ptr<kinds::Form> opened;
    // A row with a subform hands it to this callback. The same form object is passed on, not a
    // copy, and is used below for a second view.
    view->openSubform = [&](const std::shared_ptr<kinds::Form>& sub, const kinds::FormRow&) { opened = sub; };
    EXPECT_TRUE(view->selectRow(2, 0));
    EXPECT_EQ(opened, registerRow.subform);
    // There is no section 9, so the selection is refused.
    EXPECT_FALSE(view->selectRow(9, 0));

    // nobody answers "submitRegister:": the tap changes nothing
    auto registerView = kinds::FormView::make(screen->bounds(), opened);
    screen->addSubview(registerView);
    EXPECT_FALSE(registerView->selectRow(1, 0));
    EXPECT_EQ(screen->performed.size(), 1u);

    spare_test::paint(*view, env, "form-entry");
    entry->registerForm->gender = 1;
    // The gender was set on the object and not through a row, so the view is reloaded before
    // painting to show "Female".
    registerView->reload();
    spare_test::paint(*registerView, env, "form-register");
}

}  // namespace
