#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/backend/service/Database.h"

namespace backend {

// Each installation has a secret known only to the device that made it: the first request
// naming an installation binds the secret it carries, and from then on only requests with
// that secret act for the installation (its record, its messaging connection).
class InstallationSecrets {
public:
    explicit InstallationSecrets(Database& db) : db_(db) {}
    fnd::MaybeError createSchema();

    // True when `secret` is the installation's (binding it when the installation has none).
    // Under the service's write lock.
    bool verify(const std::string& installationId, const std::string& secret);
    // The same answer from what is already known here, from any thread; empty when only
    // verify() can tell (the installation is not cached, or the secret would bind).
    std::optional<bool> knownAnswer(const std::string& installationId, const std::string& secret) const;

private:
    static bool matches(const std::string& digest, const std::string& given);
    Database& db_;
    mutable std::mutex cacheMutex_;
    std::map<std::string, std::string> cache_;  // installation id → secret digest
};

}  // namespace backend
