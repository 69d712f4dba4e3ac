#pragma once

#include "platform/backend/service/Handler.h"

namespace backend {

class Service;

// "push.send": {"where": installation conditions, "data": payload}. Raises the badge of the
// matching installations for "badge":"Increment", logs one "_Notification" row for the users
// the push targets, and hands the payload to each matching device that runs. A device pushes
// only as ClientPush allows and as often as ClientPushLog counts; the operator pushes anything.
class PushHandler : public Handler {
public:
    explicit PushHandler(Service& service) : service_(service) {}
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;

private:
    Service& service_;
};

}  // namespace backend
