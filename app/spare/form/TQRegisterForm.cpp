/*
 * Describes the registration fields and their order. formProperties connects names to the members,
 * while fields lists what is shown and refers to those properties by the same names, adding
 * choices for gender and a button row.
 */
#include "app/spare/form/TQRegisterForm.h"

std::vector<kinds::FormObject::Property> TQRegisterForm::formProperties() {
    // The captured pointer keeps the form alive as long as the property list; calling this needs a
    // shared_ptr owner.
    auto self = shared_from_this();
    return {
        {"username", kinds::FormFieldType::Text, [self] { return fnd::Value(self->username); },
         [self](fnd::Value v) { self->username = v.asString(); }, nullptr},
        {"password", kinds::FormFieldType::Password, [self] { return fnd::Value(self->password); },
         [self](fnd::Value v) { self->password = v.asString(); }, nullptr},
        {"avatar", kinds::FormFieldType::Image, [self] { return self->avatar ? fnd::Value("image") : fnd::Value(); },
         [](fnd::Value) {}, nullptr},
        {"gender", kinds::FormFieldType::Integer, [self] { return fnd::Value(self->gender); },
         [self](fnd::Value v) { self->gender = v.asInt(); }, nullptr},
    };
}

std::optional<std::string> TQRegisterForm::genderText(const fnd::Value& value) {
    // Checked first, so an empty or textual value gives no text instead of being read as a number.
    if (!value.isNumber()) return std::nullopt;
    switch (value.asInt()) {
        case 0: return "Male";
        case 1: return "Female";
        default: return std::nullopt;
    }
}

std::optional<std::vector<kinds::FormFieldEntry>> TQRegisterForm::fields() {
    kinds::FormFieldDescription gender;
    gender.key = "gender";
    // The options are the stored numbers, and genderText turns them into labels: choosing 1 shows
    // "Female" and stores 1. The initial gender of 0 reads "Male".
    gender.options = {fnd::Value(0), fnd::Value(1)};
    gender.valueTransformer = genderText;
    kinds::FormFieldDescription submit;
    submit.header = "";
    submit.title = "Register";
    submit.action = kSubmitAction;
    return std::vector<kinds::FormFieldEntry>{std::string("username"), std::string("password"), std::string("avatar"),
                                              gender, submit};
}
