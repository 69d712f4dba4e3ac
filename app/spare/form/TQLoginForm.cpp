/*
 * Exposes the two text members as editable fields and adds a button row that carries an action
 * name. The getters and setters work on the live form, which they keep alive through a shared
 * pointer.
 */
#include "app/spare/form/TQLoginForm.h"

std::vector<kinds::FormObject::Property> TQLoginForm::formProperties() {
    auto self = shared_from_this();
    return {
        {"username", kinds::FormFieldType::Text, [self] { return fnd::Value(self->username); },
         [self](fnd::Value v) { self->username = v.asString(); }, nullptr},
        {"password", kinds::FormFieldType::Password, [self] { return fnd::Value(self->password); },
         [self](fnd::Value v) { self->password = v.asString(); }, nullptr},
    };
}

std::optional<std::vector<kinds::FormFieldDescription>> TQLoginForm::extraFields() {
    kinds::FormFieldDescription login;
    login.header = "";
    login.title = "Login";
    login.action = kSubmitAction;
    return std::vector<kinds::FormFieldDescription>{login};
}
