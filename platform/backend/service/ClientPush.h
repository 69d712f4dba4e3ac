#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace backend {

// What a signed-in device may push: the interaction push of a like or a comment, to the
// installations of one user named by an exact pointer ({"owner": pointer to the user}), with
// an alert of at most kMaxAlertCharacters and, for the badge, only an increment by one.
// The operator pushes anything.
struct ClientPush {
    static constexpr size_t kMaxAlertCharacters = 500;

    // The one condition the push may go out with, rebuilt from the request (so nothing else
    // the request carried reaches the query), or the refusal.
    static std::pair<Json, fnd::MaybeError> check(const Json& body);
};

}  // namespace backend
