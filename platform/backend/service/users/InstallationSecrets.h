#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/backend/service/store/Database.h"

namespace backend {

// Each installation has a secret known only to the device that made it: the first request
// naming an installation that the service answers binds the secret it carries, and from then
// on only requests with that secret act for the installation (its record, its messaging
// connection). A refused request binds nothing.
class InstallationSecrets {
public:
    enum class Standing { kHolds, kUnbound, kFails };
    // Runs the work once the write in progress is committed (never when it is rolled back);
    // false when no write is in progress, and the work is the caller's to run.
    using WhenCommitted = std::function<bool(std::function<void()>)>;

    explicit InstallationSecrets(Database& db, WhenCommitted whenCommitted = {})
        : db_(db), whenCommitted_(std::move(whenCommitted)) {}
    fnd::MaybeError createSchema();

    // Whether `secret` is the installation's; kUnbound when the installation has none yet
    // (bind() makes it the installation's). Under the service's write lock.
    Standing standing(const std::string& installationId, const std::string& secret);
    // Binds `secret` to an installation standing() found unbound. Under the service's write lock.
    fnd::MaybeError bind(const std::string& installationId, const std::string& secret);
    // standing(), binding the secret when the installation has none: true when it holds.
    bool verify(const std::string& installationId, const std::string& secret);
    // The same answer from what is already known here, from any thread; empty when only
    // verify() can tell (the installation is not cached, or the secret would bind).
    std::optional<bool> knownAnswer(const std::string& installationId, const std::string& secret) const;

private:
    static bool matches(const std::string& digest, const std::string& given);
    // What the cache learns from the database inside a write holds only once that write is
    // committed: a binding rolled back must not stay known.
    void remember(const std::string& installationId, std::string digest);
    Database& db_;
    WhenCommitted whenCommitted_;
    mutable std::mutex cacheMutex_;
    std::map<std::string, std::string> cache_;  // installation id → secret digest
};

}  // namespace backend
