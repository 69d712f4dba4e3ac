#pragma once

#include "platform/backend/service/Handler.h"

namespace backend {

class Service;

// "params.fetch": every online parameter. "params.welcome": the operator's welcome account
// ({"objectId"}), the partner of a new device's first chat; 101 when there is none.
class ParamsHandler : public Handler {
public:
    explicit ParamsHandler(Service& service) : service_(service) {}
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;

private:
    Service& service_;
};

}  // namespace backend
