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
// - from anyone else: a phone (a proven installation) asking for a number, and checking the
//   code it asked for, has `requestsPerNumber` and `checksPerNumber` of its own for it; those
//   naming no phone share them per number; the number gets at most `codesPerNumber` codes an
//   hour from all of them together, so that it is not flooded; and each ask counts against its
//   asker: per device, per signed-in account and per address, refused asks counted too.
// A code belongs to the phone that asked for it: only that phone (and the owner) checks it,
// and it is void after `maxWrongTries` wrong checks of that phone; a code asked without a
// phone is void for the others after as many of theirs. The owner's own wrong checks are
// bound by his own allowance.
struct SmsLimits {
    int64_t maxWrongTries = 5;
    int64_t requestsPerNumber = 5;
    // Four phones' worth: a new phone of the owner's still gets its code after a few strangers'.
    int64_t codesPerNumber = 20;
    int64_t requestsPerDevice = 10;
    int64_t requestsPerAddress = 30;  // many users may share one address
    int64_t checksPerNumber = 10;
    int64_t checksPerDevice = 20;
    int64_t checksPerAddress = 60;
    double windowSeconds = 3600;

    // "sms_max_wrong_tries", "sms_requests_per_number", "sms_codes_per_number", "sms_requests_per_device",
    // "sms_requests_per_address", "sms_checks_per_number", "sms_checks_per_device",
    // "sms_checks_per_address", "sms_limit_window_seconds".
    static SmsLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
