/*
 * Holds pushes to a rate and keeps each target's push log short, with one client_pushes row per
 * push serving both. check() only counts recent rows; note() adds the row and then prunes that
 * target's log. note() tests no rate itself, so check() has to come first, with no other push
 * noted in between.
 */
#include "platform/backend/service/ClientPushLog.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/RecordStore.h"

namespace backend {

namespace {
fnd::Error tooMany(const std::string& text) { return fnd::Error(errc::kTooManyPushes, kBackendErrorDomain, text); }
}  // namespace

fnd::MaybeError ClientPushLog::createSchema() {
    // The indexes ending in `at` match the three counts in check(): the columns compared for
    // equality come first, then the time range.
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS client_pushes (notificationId TEXT NOT NULL, senderId TEXT NOT NULL, "
        "targetId TEXT NOT NULL, at REAL NOT NULL);"
        "CREATE INDEX IF NOT EXISTS client_pushes_sender ON client_pushes (senderId, at);"
        "CREATE INDEX IF NOT EXISTS client_pushes_pair ON client_pushes (senderId, targetId, at);"
        "CREATE INDEX IF NOT EXISTS client_pushes_target ON client_pushes (targetId);"
        "CREATE INDEX IF NOT EXISTS client_pushes_target_at ON client_pushes (targetId, at);");
}

// A count(*) yields a row even when nothing matches, so no row here means the statement failed,
// which is kept apart from a count of zero.
std::optional<int64_t> ClientPushLog::count(const char* sql, const std::vector<SqlValue>& params) {
    auto stmt = db_.prepare(sql);
    stmt.bindAll(params);
    if (!stmt.step()) return std::nullopt;
    return stmt.columnInt(0);
}

fnd::MaybeError ClientPushLog::check(const std::string& sender, const std::string& target, double now) {
    // The window slides with each call. At now = 100 it starts at 40: a push at 40.5 counts, one
    // at exactly 40 no longer does.
    const double since = now - kWindowSeconds;
    auto all = count("SELECT count(*) FROM client_pushes WHERE senderId = ? AND at > ?", {sender, since});
    auto toTarget =
        count("SELECT count(*) FROM client_pushes WHERE senderId = ? AND targetId = ? AND at > ?", {sender, target, since});
    auto fromAll = count("SELECT count(*) FROM client_pushes WHERE targetId = ? AND at > ?", {target, since});
    // A count the store could not make lets nothing through.
    if (!all || !toTarget || !fromAll) return fnd::Error(errc::kInternal, kBackendErrorDomain, "the pushes sent could not be counted");
    // The push being asked about is not logged yet, hence >= here and below. With a limit of 10,
    // nine rows let it through as the tenth and ten rows refuse it.
    if (*all >= limits_.perSenderPerMinute)
        return tooMany("too many pushes: at most " + std::to_string(limits_.perSenderPerMinute) + " a minute");
    if (*toTarget >= limits_.perSenderAndTargetPerMinute)
        return tooMany("too many pushes to this user: at most " + std::to_string(limits_.perSenderAndTargetPerMinute) +
                       " a minute");
    if (*fromAll >= limits_.perTargetPerMinute)
        return tooMany("this user has been pushed to too often: at most " + std::to_string(limits_.perTargetPerMinute) +
                       " a minute from everyone");
    return std::nullopt;
}

fnd::MaybeError ClientPushLog::note(const std::string& notificationId, const std::string& sender,
                                    const std::string& target, double now, RecordStore& records) {
    // Logged before pruning, so the new push takes one of the kept places. Its
    // notification_targets rows must exist by then, or prune() does not see it among the logged
    // ones.
    if (auto e = db_.exec("INSERT INTO client_pushes (notificationId, senderId, targetId, at) VALUES (?, ?, ?, ?)",
                          {notificationId, sender, target, now}))
        return e;
    return prune(target, now, records);
}

// Works on one target only, so another user's surplus and expired rows stay until a push to that
// user is noted.
fnd::MaybeError ClientPushLog::prune(const std::string& target, double now, RecordStore& records) {
    // The target's device pushes whose rows are still logged, newest first (in the order
    // sent: several may share an instant); those past the limit go.
    std::vector<std::string> old;
    {
        // SQLite takes OFFSET only after a LIMIT, and -1 means no limit. With loggedPerUser at 3
        // and rowids 1 to 5, rows 5, 4 and 3 are skipped and 2 and 1 come back for deletion.
        auto stmt = db_.prepare(
            "SELECT c.notificationId FROM client_pushes c WHERE c.targetId = ? AND EXISTS "
            "(SELECT 1 FROM notification_targets t WHERE t.notificationId = c.notificationId) "
            "ORDER BY c.rowid DESC LIMIT -1 OFFSET ?");
        stmt.bindAll({target, limits_.loggedPerUser});
        while (stmt.step()) old.push_back(stmt.columnText(0));
        // step() ends the loop on an error as well as at the last row; without this test a partial
        // list would pass for a complete one.
        if (stmt.failed()) return fnd::Error(errc::kInternal, kBackendErrorDomain, "the push log could not be read");
    }
    // The ids were gathered first and the statement has gone out of scope, so these deletes do not
    // change tables that are still being read.
    for (const auto& id : old) {
        // A row already gone (its targets left behind) is pruned all the same.
        if (auto e = records.remove("_Notification", id); e && e->code != errc::kObjectNotFound) return e;
        // Removing the targets takes the push out of the query above next time, while its
        // client_pushes row stays and still counts towards the rates. The final delete uses at <=
        // where check() uses at >, so it removes no row that the same window still counts.
        if (auto e = db_.exec("DELETE FROM notification_targets WHERE notificationId = ?", {id})) return e;
    }
    // A count outside the window whose row is gone (deleted by its reader, or above) serves nothing.
    return db_.exec(
        "DELETE FROM client_pushes WHERE targetId = ? AND at <= ? AND NOT EXISTS "
        "(SELECT 1 FROM notification_targets t WHERE t.notificationId = client_pushes.notificationId)",
        {target, now - kWindowSeconds});
}

}  // namespace backend
