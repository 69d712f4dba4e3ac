#pragma once

#include <memory>

#include "app/spare/form/TQLoginForm.h"
#include "app/spare/form/TQRegisterForm.h"

// The entry form: the log-in fields in place under "Login", the registration form behind a
// row titled "Register" under "Not Registerd?".
class TQEntryForm : public kinds::FormObject, public std::enable_shared_from_this<TQEntryForm> {
public:
    std::shared_ptr<TQLoginForm> loginForm = std::make_shared<TQLoginForm>();
    std::shared_ptr<TQRegisterForm> registerForm = std::make_shared<TQRegisterForm>();

    std::vector<Property> formProperties() override;
    std::optional<kinds::FormFieldDescription> fieldDescription(const std::string& property) override;

    kinds::FormFieldDescription loginFormField() const;
    kinds::FormFieldDescription registerFormField() const;
};
