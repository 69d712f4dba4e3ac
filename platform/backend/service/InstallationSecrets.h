#pragma once

#include <map>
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
    bool verify(const std::string& installationId, const std::string& secret);

private:
    Database& db_;
    std::map<std::string, std::string> cache_;  // installation id → secret digest
};

}  // namespace backend
