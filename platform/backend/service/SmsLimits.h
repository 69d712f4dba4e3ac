#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

// How often SMS codes may be asked for and checked, so that a six-digit code cannot be
// guessed: a code is void after `maxWrongTries` wrong checks, and requests and checks are
// counted per number and per device over a sliding window.
struct SmsLimits {
    int64_t maxWrongTries = 5;
    int64_t requestsPerNumber = 5;
    int64_t requestsPerDevice = 10;
    int64_t checksPerNumber = 10;
    int64_t checksPerDevice = 20;
    double windowSeconds = 3600;

    // "sms_max_wrong_tries", "sms_requests_per_number", "sms_requests_per_device",
    // "sms_checks_per_number", "sms_checks_per_device", "sms_limit_window_seconds".
    static SmsLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
