#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/hooks/ServerCode.h"
#include "platform/foundation/Error.h"

namespace backend {

// What a signed-in device may push: to the installations of one user named by an exact pointer
// in the installations' owner field (the schema's installationOwner: {key: pointer to the user}),
// with an alert of at most kMaxAlertCharacters, the badge only raised by one, a sound,
// and the keys the app allows (AccessSettings::pushKeys), each of its kind and within its size.
// Without an owner field devices push nothing. The operator pushes anything.
struct ClientPush {
    static constexpr size_t kMaxAlertCharacters = 500;

    struct Checked {
        Json where;  // the one condition the push may go out with
        std::string target;  // the user it goes to
    };
    // The condition rebuilt from the request (so nothing else the request carried reaches
    // the query), or the refusal.
    static std::pair<Checked, fnd::MaybeError> check(const Json& body, const ServerCode& code);
};

}  // namespace backend
