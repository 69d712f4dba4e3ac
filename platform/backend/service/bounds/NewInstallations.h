#pragma once

#include <cstdint>
#include <string>

#include "platform/backend/service/store/Database.h"

namespace fnd {
class Settings;
}

namespace backend {

// How many new installations one client address may make over a sliding window: each is a
// stored secret and may hold a push line, so one machine cannot make them by the thousand.
// Every device makes one when the app is first started; many may share an address (a NAT).
// In process nothing has an address and nothing is counted.
struct InstallationLimits {
    int64_t perAddress = 100;
    double windowSeconds = 3600;

    // "installations_per_address", "installation_window_seconds".
    static InstallationLimits fromSettings(const fnd::Settings& settings);
};

namespace newinstallations {

// Whether `address` may make one more installation now (222 when not). Under the write lock.
fnd::MaybeError check(Database& db, const InstallationLimits& limits, const std::string& address, double now);
// Counts one made from `address`.
fnd::MaybeError count(Database& db, const InstallationLimits& limits, const std::string& address, double now);

}  // namespace newinstallations
}  // namespace backend
