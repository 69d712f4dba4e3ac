#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/Context.h"

namespace backend {

// One area of the service ("records", "users", "files", "push", "params", "functions"; the
// messaging area joins the same way). A request kind is "<area>.<operation>".
class Handler {
public:
    virtual ~Handler() = default;
    virtual Answer handle(const std::string& operation, const Json& body, const Context& context) = 0;
};

}  // namespace backend
