#pragma once

#include "platform/backend/service/Handler.h"

namespace backend {

class Service;

// "functions.call": {"name", "params"} → the installed function's answer ({"result"}).
class FunctionsHandler : public Handler {
public:
    explicit FunctionsHandler(Service& service) : service_(service) {}
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;

private:
    Service& service_;
};

}  // namespace backend
