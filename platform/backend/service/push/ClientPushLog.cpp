#include "platform/backend/service/push/ClientPushLog.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/RecordStore.h"

namespace backend {

fnd::MaybeError ClientPushLog::createSchema() {
    if (auto e = reaches_.createSchema()) return e;
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS client_pushes (notificationId TEXT NOT NULL, senderId TEXT NOT NULL, "
        "targetId TEXT NOT NULL, at REAL NOT NULL);"
        // Counted by Reaches: the log is read by its target alone, in the order sent.
        "DROP INDEX IF EXISTS client_pushes_sender;"
        "DROP INDEX IF EXISTS client_pushes_pair;"
        "CREATE INDEX IF NOT EXISTS client_pushes_target ON client_pushes (targetId);"
        "DROP INDEX IF EXISTS client_pushes_target_at;");
}

fnd::MaybeError ClientPushLog::admit(const std::string& sender, const std::string& target, double now) {
    return reaches_.admit("push", sender, {target}, now, limits_.pushRates(), "pushes");
}

fnd::MaybeError ClientPushLog::note(const std::string& notificationId, const std::string& sender,
                                    const std::string& target, double now, RecordStore& records) {
    if (auto e = db_.exec("INSERT INTO client_pushes (notificationId, senderId, targetId, at) VALUES (?, ?, ?, ?)",
                          {notificationId, sender, target, now}))
        return e;
    if (auto e = reaches_.noteTalk(sender, {target}, now)) return e;
    return prune(target, records);
}

fnd::MaybeError ClientPushLog::prune(const std::string& target, RecordStore& records) {
    // The target's device pushes whose rows are still logged, newest first (in the order
    // sent: several may share an instant); those past the limit go.
    std::vector<std::string> old;
    {
        auto stmt = db_.prepare(
            "SELECT c.notificationId FROM client_pushes c WHERE c.targetId = ? AND EXISTS "
            "(SELECT 1 FROM notification_targets t WHERE t.notificationId = c.notificationId) "
            "ORDER BY c.rowid DESC LIMIT -1 OFFSET ?");
        stmt.bindAll({target, limits_.loggedPerUser});
        while (stmt.step()) old.push_back(stmt.columnText(0));
        if (stmt.failed()) return fnd::Error(errc::kInternal, kBackendErrorDomain, "the push log could not be read");
    }
    for (const auto& id : old) {
        // A row already gone (its targets left behind) is pruned all the same.
        if (auto e = records.remove("_Notification", id); e && e->code != errc::kObjectNotFound) return e;
        if (auto e = db_.exec("DELETE FROM notification_targets WHERE notificationId = ?", {id})) return e;
    }
    // An entry whose row is gone (deleted by its reader, or above) serves nothing: the log
    // counts no rate (Reaches does).
    return db_.exec(
        "DELETE FROM client_pushes WHERE targetId = ? AND NOT EXISTS "
        "(SELECT 1 FROM notification_targets t WHERE t.notificationId = client_pushes.notificationId)",
        {target});
}

}  // namespace backend
