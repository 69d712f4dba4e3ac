#pragma once

#include <cstdint>

#include "platform/backend/service/bounds/Reaches.h"

namespace fnd {
class Settings;
}

namespace backend {

// How much a signed-in device may push (the operator is not limited): pushes are counted per
// sender over the last minute, in all and to each user, and refused past either (155), refused
// ones counted too; the pushes that reach one user from those he never talked to are counted
// together, so that many fresh accounts cannot flood him either (155 past it), while those he
// talked to are never refused for them (Reaches); each user keeps the newest `loggedPerUser`
// rows of devices' pushes to him in the push log, older ones going as new ones come, so no
// flood grows the log without bound. Chat messages pass the same limiter with their own rates,
// per sender and target and per target from strangers, far above what a person types.
struct PushLimits {
    int64_t perSenderPerMinute = 60;
    int64_t perSenderAndTargetPerMinute = 30;
    int64_t perTargetPerMinute = 60;
    int64_t loggedPerUser = 1000;
    int64_t chatPerSenderAndTargetPerMinute = 120;
    int64_t chatPerTargetPerMinute = 600;

    ReachRates pushRates() const { return {perSenderPerMinute, perSenderAndTargetPerMinute, perTargetPerMinute}; }
    // `perTargetPerMinute` and `chatPerTargetPerMinute` count what strangers send.
    ReachRates chatRates() const { return {0, chatPerSenderAndTargetPerMinute, chatPerTargetPerMinute}; }

    // "push_per_sender_per_minute", "push_per_sender_per_target_per_minute",
    // "push_per_target_per_minute", "push_log_rows_per_user", "chat_per_sender_per_target_per_minute",
    // "chat_per_target_per_minute".
    static PushLimits fromSettings(const fnd::Settings& settings);
};

}  // namespace backend
