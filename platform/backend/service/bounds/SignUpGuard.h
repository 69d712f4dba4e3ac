#pragma once

#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/bounds/SignUpLimits.h"

namespace backend {

// Counts the accounts made from each client address in the database (so a restart forgets
// none) and refuses a sign-up past SignUpLimits (220). Under the service's write lock, inside
// the sign-up's own transaction: a sign-up that fails later is not counted.
class SignUpGuard {
public:
    SignUpGuard(Database& db, SignUpLimits limits) : db_(db), limits_(limits) {}
    fnd::MaybeError createSchema();

    // Counts a sign-up from `address` at `now`, or answers the refusal when the address is
    // past its limit. An empty address (in process) is not counted.
    fnd::MaybeError admit(const std::string& address, double now);

private:
    Database& db_;
    SignUpLimits limits_;
};

}  // namespace backend
