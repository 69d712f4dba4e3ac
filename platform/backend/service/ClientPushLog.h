#pragma once

#include <string>

#include "platform/backend/service/Database.h"
#include "platform/backend/service/PushLimits.h"
#include "platform/backend/service/ReachLimiter.h"

namespace backend {

class RecordStore;

// The pushes devices sent, kept in the database (so a restart forgets none): who pushed to
// whom, when, and under which push-log row. Pushes pass the service's one per-target limiter
// (which chat messages pass too) at the rates of PushLimits, and each user's logged device
// pushes are kept within the limit. Under the service's write
// lock, inside the push's own transaction.
class ClientPushLog {
public:
    static constexpr double kWindowSeconds = 60;

    ClientPushLog(Database& db, PushLimits limits) : db_(db), limits_(limits), reaches_(db) {}
    fnd::MaybeError createSchema();

    // The refusal (155) when `sender` pushing to `target` at `now` is past a rate.
    fnd::MaybeError check(const std::string& sender, const std::string& target, double now);
    // Counts the push logged as the "_Notification" row `notificationId`, then deletes the
    // target's oldest logged device pushes past the limit (rows and targets), and what is no
    // longer needed of the counts.
    fnd::MaybeError note(const std::string& notificationId, const std::string& sender, const std::string& target,
                         double now, RecordStore& records);
    // What reaches a user, pushes and chat messages alike.
    ReachLimiter& reaches() { return reaches_; }
    const PushLimits& limits() const { return limits_; }

private:
    fnd::MaybeError prune(const std::string& target, double now, RecordStore& records);
    Database& db_;
    PushLimits limits_;
    ReachLimiter reaches_;
};

}  // namespace backend
