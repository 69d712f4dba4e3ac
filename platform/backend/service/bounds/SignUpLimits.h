#pragma once

#include <cstdint>

namespace fnd {
class Settings;
}

namespace backend {

// How many accounts may be made from one client address over a sliding window, so that one
// machine cannot make accounts by the thousand (to push or post through fresh ones). Many
// people may share an address (a NAT), so the default is generous. In process nothing has an
// address and nothing is counted.
struct SignUpLimits {
    int64_t perAddress = 100;
    double windowSeconds = 3600;

    // "signup_per_address", "signup_window_seconds".
    static SignUpLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
