#pragma once

#include <string>

#include "platform/backend/service/Database.h"
#include "platform/backend/service/LoginLimits.h"

namespace backend {

// Counts failed logins in the database (so a restart forgets none) and refuses logins of an
// account or from an address past its limit (LoginLimits). Under the service's write lock.
class LoginGuard {
public:
    LoginGuard(Database& db, LoginLimits limits) : db_(db), limits_(limits) {}
    fnd::MaybeError createSchema();

    // `account` names what the login is for (a user id, or the name given when no account
    // has it); `address` is the client's address, empty when unknown. The refusal when either
    // is past its limit at `now`.
    fnd::MaybeError check(const std::string& account, const std::string& address, double now);
    // The same limits, read from another connection (a reader's).
    LoginGuard readingFrom(Database& db) const { return LoginGuard(db, limits_); }
    fnd::MaybeError noteFailure(const std::string& account, const std::string& address, double now);
    // A right password: the account's failures are forgotten (the address's stay).
    fnd::MaybeError noteSuccess(const std::string& account);

private:
    int64_t failures(const std::string& subject, double now);
    Database& db_;
    LoginLimits limits_;
};

}  // namespace backend
