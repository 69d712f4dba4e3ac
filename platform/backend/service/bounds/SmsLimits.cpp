/*
 * Fills the limits on asking for and checking SMS codes from the settings. It only reads them;
 * counting and refusing happen in the code that is handed the struct.
 */
#include "platform/backend/service/bounds/SmsLimits.h"

#include "platform/backend/service/bounds/LimitSetting.h"

namespace backend {

SmsLimits SmsLimits::fromSettings(const fnd::Settings& settings) {
    SmsLimits l;
    // Each field is passed as its own fallback, so key and field must be paired with care: a
    // mismatch would compile and quietly give one limit the value of another.
    l.maxWrongTries = limitSetting(settings, "sms_max_wrong_tries", l.maxWrongTries);
    l.requestsPerNumber = limitSetting(settings, "sms_requests_per_number", l.requestsPerNumber);
    l.codesPerNumber = limitSetting(settings, "sms_codes_per_number", l.codesPerNumber);
    l.requestsPerDevice = limitSetting(settings, "sms_requests_per_device", l.requestsPerDevice);
    l.requestsPerAddress = limitSetting(settings, "sms_requests_per_address", l.requestsPerAddress);
    l.checksPerNumber = limitSetting(settings, "sms_checks_per_number", l.checksPerNumber);
    l.checksPerDevice = limitSetting(settings, "sms_checks_per_device", l.checksPerDevice);
    l.checksPerAddress = limitSetting(settings, "sms_checks_per_address", l.checksPerAddress);
    l.windowSeconds = limitSetting(settings, "sms_limit_window_seconds", l.windowSeconds);
    return l;
}

}  // namespace backend
