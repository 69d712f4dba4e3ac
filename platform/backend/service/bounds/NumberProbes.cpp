/*
 * Counts how often a caller asks about mobile numbers, by account and by address, and refuses past
 * either limit. admitSave filters saves down to those that touch the number and hands them to
 * admit, so they draw on the same counters as direct asks.
 */
#include "platform/backend/service/bounds/NumberProbes.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/AccessRules.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/bounds/LimitSetting.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

NumberProbeLimits NumberProbeLimits::fromSettings(const fnd::Settings& settings) {
    NumberProbeLimits l;
    l.perAccount = limitSetting(settings, "number_probes_per_account", l.perAccount);
    l.perAddress = limitSetting(settings, "number_probes_per_address", l.perAddress);
    l.windowSeconds = limitSetting(settings, "number_probe_window_seconds", l.windowSeconds);
    return l;
}

namespace numberprobes {

fnd::MaybeError admit(Service& service, const Context& context) {
    // Returns before anything is counted, so the operator's asks use up no room of the address
    // they come from.
    if (context.master) return std::nullopt;
    const auto& limits = service.config().numberProbes;
    return WindowCounts(service.db())
        .admit({{"number.account", context.userId, limits.perAccount},
                {"number.address", context.clientAddress, limits.perAddress}},
               limits.windowSeconds, service.now(),
               fnd::Error(errc::kTooManyNumberProbes, kBackendErrorDomain,
                          "mobile numbers asked about too often; try again later"));
}

fnd::MaybeError admitSave(Service& service, const std::string& className, const Json& changes, const Context& context) {
    // Only the key's presence matters, not its value: a null counts as an ask too. Saves of other
    // classes, or without the key, cost nothing.
    if (!AccessRules::isUserClass(className) || !changes.is_object() || !changes.contains("mobilePhoneNumber"))
        return std::nullopt;
    return admit(service, context);
}

}  // namespace numberprobes
}  // namespace backend
