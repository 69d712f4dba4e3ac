#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

// How many wrong passwords a login takes before it is refused for a while (219), so that a
// password cannot be guessed online, without letting a guesser lock the owner out. Failures
// are counted over a sliding window:
// - per account and address: past the limit, that account is refused from that address;
// - per account and device, for the account's own devices (installations that signed into it
//   before): past the same limit, that device is refused. Nothing else refuses an own device,
//   so the owner keeps signing in with the right password wherever a guesser is;
// - per address, for every account: past the limit, new devices at that address are refused;
// - per account from new devices at every address together: a guesser with many addresses.
// Refused means refused, a right password included, until the window has moved past.
struct LoginLimits {
    int64_t failuresPerAccountAndAddress = 10;
    int64_t failuresPerAddress = 50;  // many users may share one address
    int64_t failuresPerAccount = 100;
    double windowSeconds = 600;

    // "login_failures_per_account_address", "login_failures_per_address",
    // "login_failures_per_account", "login_limit_window_seconds".
    static LoginLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
