#pragma once

#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/bounds/PushLimits.h"
#include "platform/backend/service/bounds/Reaches.h"

namespace backend {

class RecordStore;

// The pushes devices sent, kept in the database (so a restart forgets none): to whom and under
// which push-log row, so that each user's logged device pushes are kept within the limit. It
// counts no rate: the log holds a push only while its row is there.
// Pushes pass the service's one per-target limiter (Reaches, which chat messages pass too) at
// the rates of PushLimits. Under the service's write lock.
class ClientPushLog {
public:
    ClientPushLog(Database& db, PushLimits limits) : db_(db), limits_(limits), reaches_(db) {}
    fnd::MaybeError createSchema();

    // Counts `sender` pushing to `target` at `now`, or answers the refusal (155) past a rate:
    // asked before the push's own transaction, so a refusal stays counted against the sender.
    fnd::MaybeError admit(const std::string& sender, const std::string& target, double now);
    // Inside the push's transaction: logs the push as the "_Notification" row `notificationId`
    // (the sender has talked to the target from now on), then deletes the target's oldest
    // logged device pushes past the limit (rows and targets), and what is no longer needed of
    // the log.
    fnd::MaybeError note(const std::string& notificationId, const std::string& sender, const std::string& target,
                         double now, RecordStore& records);
    // What reaches a user, pushes and chat messages alike.
    Reaches& reaches() { return reaches_; }
    const PushLimits& limits() const { return limits_; }

private:
    fnd::MaybeError prune(const std::string& target, RecordStore& records);
    Database& db_;
    PushLimits limits_;
    Reaches reaches_;
};

}  // namespace backend
