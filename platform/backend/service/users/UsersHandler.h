#pragma once

#include "platform/backend/service/Handler.h"

namespace backend {

class Service;

// "users.signUp" / "logIn" / "logInMobile" / "logOut" / "requestPasswordReset" /
// "resetPassword" / "requestPhoneVerify" / "verifyPhone".
class UsersHandler : public Handler {
public:
    explicit UsersHandler(Service& service) : service_(service) {}
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;

private:
    Service& service_;
};

}  // namespace backend
