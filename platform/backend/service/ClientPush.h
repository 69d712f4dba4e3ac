#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace backend {

// What a signed-in device may push: the interaction push of a like or a comment, to the
// installations of one user named by an exact pointer ({"owner": pointer to the user}), with
// the keys of that push only, each of its kind and within its size: an alert of at most
// kMaxAlertCharacters, the badge only raised by one, the other texts within their lengths and
// the numbers whole. The operator pushes anything.
struct ClientPush {
    static constexpr size_t kMaxAlertCharacters = 500;

    struct Checked {
        Json where;  // the one condition the push may go out with
        std::string target;  // the user it goes to
    };
    // The condition rebuilt from the request (so nothing else the request carried reaches
    // the query), or the refusal.
    static std::pair<Checked, fnd::MaybeError> check(const Json& body);
};

}  // namespace backend
