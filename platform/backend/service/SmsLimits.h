#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

// How often SMS codes may be asked for and checked, so that a six-digit code cannot be
// guessed and a number cannot be flooded, without letting anyone lock the owner out. Requests
// and checks are counted over a sliding window:
// - from the owner's own devices and session (the number's account signed in, or an
//   installation that made or signed into it): per device, `requestsPerNumber` and
//   `checksPerNumber`, and nothing else refuses them;
// - from anyone else: per number, all of them together, and each against its asker: per
//   device, per signed-in account and per address, refused asks counted too.
// A code is void for the others after `maxWrongTries` wrong checks of theirs; the owner's own
// wrong checks are bound by his own allowance.
struct SmsLimits {
    int64_t maxWrongTries = 5;
    int64_t requestsPerNumber = 5;
    int64_t requestsPerDevice = 10;
    int64_t requestsPerAddress = 30;  // many users may share one address
    int64_t checksPerNumber = 10;
    int64_t checksPerDevice = 20;
    int64_t checksPerAddress = 60;
    double windowSeconds = 3600;

    // "sms_max_wrong_tries", "sms_requests_per_number", "sms_requests_per_device",
    // "sms_requests_per_address", "sms_checks_per_number", "sms_checks_per_device",
    // "sms_checks_per_address", "sms_limit_window_seconds".
    static SmsLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
