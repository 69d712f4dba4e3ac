#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kinds/form/FormObject.h"
#include "platform/ui/image/Image.h"

// A registration form: user name, password, avatar, gender (0 male, 1 female) and a
// "Register" button row.
class TQRegisterForm : public kinds::FormObject, public std::enable_shared_from_this<TQRegisterForm> {
public:
    static constexpr const char* kSubmitAction = "submitRegister:";

    std::string username;
    std::string password;
    ui::ImagePtr avatar;
    int64_t gender = 0;

    std::vector<Property> formProperties() override;
    std::optional<std::vector<kinds::FormFieldEntry>> fields() override;

    // "Male" for 0, "Female" for 1, nothing for any other value.
    static std::optional<std::string> genderText(const fnd::Value& value);
};
