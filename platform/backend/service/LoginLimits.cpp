/*
 * Builds the login limits from settings: each field starts at its declared default, such as 10
 * failures per account, which limitSetting receives beside the setting's name.
 */
#include "platform/backend/service/LoginLimits.h"

#include "platform/backend/service/LimitSetting.h"

namespace backend {

LoginLimits LoginLimits::fromSettings(const fnd::Settings& settings) {
    LoginLimits l;
    l.failuresPerAccount = limitSetting(settings, "login_failures_per_account", l.failuresPerAccount);
    l.failuresPerAddress = limitSetting(settings, "login_failures_per_address", l.failuresPerAddress);
    l.windowSeconds = limitSetting(settings, "login_limit_window_seconds", l.windowSeconds);
    return l;
}

}  // namespace backend
