#pragma once

#include <memory>
#include <string>

#include "platform/kinds/form/FormObject.h"

// A log-in form: user name and password, then a "Login" button row.
class TQLoginForm : public kinds::FormObject, public std::enable_shared_from_this<TQLoginForm> {
public:
    static constexpr const char* kSubmitAction = "submitLogin:";

    std::string username;
    std::string password;

    std::vector<Property> formProperties() override;
    std::optional<std::vector<kinds::FormFieldDescription>> extraFields() override;
};
