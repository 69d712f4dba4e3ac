/*
 * Reads the login limits from the settings, starting from the defaults in the struct so that a
 * missing or bad key leaves its own limit as it was.
 */
#include "platform/backend/service/bounds/LoginLimits.h"

#include "platform/backend/service/bounds/LimitSetting.h"

namespace backend {

LoginLimits LoginLimits::fromSettings(const fnd::Settings& settings) {
    LoginLimits l;
    l.failuresPerAccountAndAddress =
        limitSetting(settings, "login_failures_per_account_address", l.failuresPerAccountAndAddress);
    l.failuresPerAddress = limitSetting(settings, "login_failures_per_address", l.failuresPerAddress);
    l.failuresPerAccount = limitSetting(settings, "login_failures_per_account", l.failuresPerAccount);
    // The window is a double and keeps fractions, whereas the counts above are cut to whole
    // numbers: 10.7 becomes 10.
    l.windowSeconds = limitSetting(settings, "login_limit_window_seconds", l.windowSeconds);
    return l;
}

}  // namespace backend
