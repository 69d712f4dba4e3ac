#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/bounds/LoginLimits.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

// Counts failed logins in the database (WindowCounts), and remembers the devices that signed into each
// account (so a restart forgets neither), and refuses logins past the limits of LoginLimits.
// Under the service's write lock.
//
// A login is made for `account` (a user id, or the name given when no account has it) from
// `address` (the client's address, empty when unknown: in process) by `device` (the proven
// installation, empty when none).
class LoginGuard {
public:
    LoginGuard(Database& db, LoginLimits limits) : db_(db), limits_(limits) {}
    fnd::MaybeError createSchema();

    // The refusal when the login is past a limit at `now`.
    fnd::MaybeError check(const std::string& account, const std::string& address, const std::string& device, double now);
    // The same limits, read from another connection (a reader's).
    LoginGuard readingFrom(Database& db) const { return LoginGuard(db, limits_); }
    fnd::MaybeError noteFailure(const std::string& account, const std::string& address, const std::string& device,
                                double now);
    // A right password: the failures of this account from this address (or own device) are
    // forgotten (the address's and the account's totals stay), and the device is the
    // account's own from now on.
    fnd::MaybeError noteSuccess(const std::string& account, const std::string& address, const std::string& device);
    // A device that made the account is its own.
    fnd::MaybeError rememberDevice(const std::string& account, const std::string& device);
    // Told of every device an account was made or signed into on (inside that write).
    void onDeviceRemembered(std::function<void(const std::string& device)> observer) {
        deviceRemembered_ = std::move(observer);
    }
    // Whether any account was made or signed into on `device`.
    bool deviceHasAccount(const std::string& device);
    // Whether `device` made or signed into `account`: one of its own.
    bool isOwnDevice(const std::string& account, const std::string& device) { return knownDevice(account, device); }
    // The account is gone: its devices go with it.
    fnd::MaybeError forgetAccount(const std::string& account);

private:
    bool knownDevice(const std::string& account, const std::string& device);
    // What a login's failures are counted by, with their bounds.
    std::vector<WindowCounts::Cap> caps(const std::string& account, const std::string& address, const std::string& device);
    Database& db_;
    LoginLimits limits_;
    std::function<void(const std::string& device)> deviceRemembered_;
};

}  // namespace backend
