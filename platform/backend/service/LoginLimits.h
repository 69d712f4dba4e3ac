#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

namespace errc {
// Too many wrong passwords for an account or from an address: the login is refused for now.
inline constexpr int64_t kTooManyFailedLogins = 219;
}  // namespace errc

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
