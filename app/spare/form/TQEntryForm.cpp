/*
 * Describes a form made of two nested forms. formProperties supplies the child objects, and
 * fieldDescription supplies their presentation, matched by property name, so the names in both
 * must agree.
 */
#include "app/spare/form/TQEntryForm.h"

std::vector<kinds::FormObject::Property> TQEntryForm::formProperties() {
    // The accessors hold the form strongly, so a returned list keeps it alive; the form must
    // already be owned by a shared_ptr.
    auto self = shared_from_this();
    return {
        {"loginForm", kinds::FormFieldType::Form, [] { return fnd::Value(); }, [](fnd::Value) {},
         [self] { return std::static_pointer_cast<kinds::FormObject>(self->loginForm); }},
        {"registerForm", kinds::FormFieldType::Form, [] { return fnd::Value(); }, [](fnd::Value) {},
         [self] { return std::static_pointer_cast<kinds::FormObject>(self->registerForm); }},
    };
}

kinds::FormFieldDescription TQEntryForm::loginFormField() const {
    kinds::FormFieldDescription d;
    d.isInline = true;
    d.header = "Login";
    return d;
}

kinds::FormFieldDescription TQEntryForm::registerFormField() const {
    kinds::FormFieldDescription d;
    d.header = "Not Registerd?";
    d.title = "Register";
    return d;
}

std::optional<kinds::FormFieldDescription> TQEntryForm::fieldDescription(const std::string& property) {
    if (property == "loginForm") return loginFormField();
    if (property == "registerForm") return registerFormField();
    // Other names get no description from this form.
    return std::nullopt;
}
