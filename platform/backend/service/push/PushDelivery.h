#pragma once

#include "platform/backend/protocol/Message.h"

namespace backend::push {

// What a running device receives for a push, in the phone platform's own form: the
// dictionary "aps" with the alert text, the badge number and the sound, and every other key
// of the sender's data beside it, at the top level. `data` is the push's data as sent, with
// "badge" already turned into the installation's number where the sender asked to raise it;
// a badge that is not a number ("Increment" with nothing to raise) is left out, and a
// sender's own "aps" key never replaces the one made here.
Json deliveredPayload(const Json& data);

}  // namespace backend::push
