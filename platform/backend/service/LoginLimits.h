#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

// How many wrong passwords a login takes before it is refused for a while, so that a password
// cannot be guessed online: failures are counted per account and per client address over a
// sliding window; past either limit every login of that account (or from that address) is
// refused, a right password included, until the window has moved past the failures.
struct LoginLimits {
    int64_t failuresPerAccount = 10;
    int64_t failuresPerAddress = 50;  // many users may share one address
    double windowSeconds = 600;

    // "login_failures_per_account", "login_failures_per_address", "login_limit_window_seconds".
    static LoginLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
