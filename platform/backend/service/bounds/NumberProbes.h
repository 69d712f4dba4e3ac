#pragma once

#include <cstdint>
#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

class Service;
struct Context;

// How often one account and one address may ask about a mobile number: whether it is taken
// shows in the answer to setting it (214) and to asking for its SMS code (211), so on this
// anonymous network each ask is counted like a login, over a sliding window, answered or not.
// Binding one's own number takes a few asks; many users may share an address.
struct NumberProbeLimits {
    int64_t perAccount = 20;
    int64_t perAddress = 100;
    double windowSeconds = 3600;

    // "number_probes_per_account", "number_probes_per_address", "number_probe_window_seconds".
    static NumberProbeLimits fromSettings(const fnd::Settings& settings);
};

namespace numberprobes {

// Counts an ask about a number by the caller (its account and address; the operator's are not
// counted), or answers 221 past a limit. Called before the request's own transaction, so an
// ask answered with a refusal is counted too. Under the service's write lock.
fnd::MaybeError admit(Service& service, const Context& context);
// The same for a save (or a sign-up) of `className` with `changes`: an ask when it sets the
// account's "mobilePhoneNumber" in any form.
fnd::MaybeError admitSave(Service& service, const std::string& className, const Json& changes, const Context& context);

}  // namespace numberprobes
}  // namespace backend
