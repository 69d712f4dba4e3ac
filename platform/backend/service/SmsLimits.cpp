/*
 * Builds the SMS limits from the settings, with the struct's own defaults standing in for values
 * out of range.
 */
#include "platform/backend/service/SmsLimits.h"

#include "platform/foundation/Settings.h"

namespace backend {

namespace {
// Accepts 1 up to, but not including, 1e12; 0, negatives and NaN give the fallback. Integer limits
// drop the fraction, so 2.9 becomes 2, while the window keeps it.
template <class T>
T setting(const fnd::Settings& settings, const char* key, T fallback) {
    double v = settings.getDouble(key, double(fallback));
    return v >= 1 && v < 1e12 ? T(v) : fallback;
}
}  // namespace

SmsLimits SmsLimits::fromSettings(const fnd::Settings& settings) {
    SmsLimits l;
    l.maxWrongTries = setting(settings, "sms_max_wrong_tries", l.maxWrongTries);
    l.requestsPerNumber = setting(settings, "sms_requests_per_number", l.requestsPerNumber);
    l.requestsPerDevice = setting(settings, "sms_requests_per_device", l.requestsPerDevice);
    l.checksPerNumber = setting(settings, "sms_checks_per_number", l.checksPerNumber);
    l.checksPerDevice = setting(settings, "sms_checks_per_device", l.checksPerDevice);
    l.windowSeconds = setting(settings, "sms_limit_window_seconds", l.windowSeconds);
    return l;
}

}  // namespace backend
