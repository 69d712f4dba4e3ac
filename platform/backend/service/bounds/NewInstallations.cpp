/*
 * Limits new installations per client address with a single WindowCounts counter. check asks
 * whether there is room, and count records one that is made; both use the same cap, window and
 * refusal, so they agree on the limit and on the error.
 */
#include "platform/backend/service/bounds/NewInstallations.h"

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/LimitSetting.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

InstallationLimits InstallationLimits::fromSettings(const fnd::Settings& settings) {
    InstallationLimits l;
    l.perAddress = limitSetting(settings, "installations_per_address", l.perAddress);
    l.windowSeconds = limitSetting(settings, "installation_window_seconds", l.windowSeconds);
    return l;
}

namespace newinstallations {

namespace {
// The kind string names the stored counter; changing it would leave the counts made so far behind
// and start every address from zero.
WindowCounts::Cap cap(const InstallationLimits& limits, const std::string& address) {
    return {"installation.address", address, limits.perAddress};
}
fnd::Error refusal() {
    return fnd::Error(errc::kTooManyInstallations, kBackendErrorDomain,
                      "too many new installations from this address; try again later");
}
}  // namespace

fnd::MaybeError check(Database& db, const InstallationLimits& limits, const std::string& address, double now) {
    return WindowCounts(db).check({cap(limits, address)}, limits.windowSeconds, now, refusal());
}

fnd::MaybeError count(Database& db, const InstallationLimits& limits, const std::string& address, double now) {
    // Can refuse as well as count, so the caller has to heed the result even after check has
    // passed.
    return WindowCounts(db).admit({cap(limits, address)}, limits.windowSeconds, now, refusal());
}

}  // namespace newinstallations
}  // namespace backend
