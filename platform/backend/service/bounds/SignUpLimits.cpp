/*
 * Fills the sign-up limits from the settings, with the struct's defaults as fallbacks for both the
 * count and the window.
 */
#include "platform/backend/service/bounds/SignUpLimits.h"

#include "platform/backend/service/bounds/LimitSetting.h"

namespace backend {

SignUpLimits SignUpLimits::fromSettings(const fnd::Settings& settings) {
    SignUpLimits l;
    l.perAddress = limitSetting(settings, "signup_per_address", l.perAddress);
    l.windowSeconds = limitSetting(settings, "signup_window_seconds", l.windowSeconds);
    return l;
}

}  // namespace backend
