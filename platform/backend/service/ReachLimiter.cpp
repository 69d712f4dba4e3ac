/*
 * Holds senders to a rate per kind by counting the rows of the last 60 seconds in the reaches
 * table. check() counts and refuses but writes nothing; a reach weighs on later checks only once
 * note() has stored it. Both belong in one transaction under the write lock, or two sends could
 * pass on the same count.
 */
#include "platform/backend/service/ReachLimiter.h"

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {
fnd::Error tooMany(const std::string& text) { return fnd::Error(errc::kTooManyPushes, kBackendErrorDomain, text); }
}  // namespace

fnd::MaybeError ReachLimiter::createSchema() {
    // Each of the three counts in check() has an index that starts with the columns it compares
    // for equality and ends in the time. reaches_at serves the clean-up in note().
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS reaches (kind TEXT NOT NULL, senderId TEXT NOT NULL, targetId TEXT NOT NULL, "
        "at REAL NOT NULL);"
        "CREATE INDEX IF NOT EXISTS reaches_sender ON reaches (kind, senderId, at);"
        "CREATE INDEX IF NOT EXISTS reaches_pair ON reaches (kind, senderId, targetId, at);"
        "CREATE INDEX IF NOT EXISTS reaches_target ON reaches (kind, targetId, at);"
        "CREATE INDEX IF NOT EXISTS reaches_at ON reaches (at);");
}

std::optional<int64_t> ReachLimiter::count(const char* sql, const std::vector<SqlValue>& params) {
    auto stmt = db_.prepare(sql);
    stmt.bindAll(params);
    // count(*) yields a row even when nothing matches, so no row means the read failed. The empty
    // answer keeps that apart from a count of zero.
    if (!stmt.step()) return std::nullopt;
    return stmt.columnInt(0);
}

fnd::MaybeError ReachLimiter::check(const std::string& kind, const std::string& sender, const std::string& target,
                                    double now, const ReachRates& rates, const std::string& what) {
    const double since = now - kWindowSeconds;
    // A count the store could not make lets nothing through.
    auto uncounted = [] { return fnd::Error(errc::kInternal, kBackendErrorDomain, "what was sent could not be counted"); };
    const std::string perMinute = " a minute";
    // A rate of zero skips its query. The order decides the wording: a sender over several rates
    // is told of the total first, then the pair, then the target.
    if (rates.perSender > 0) {
        auto n = count("SELECT count(*) FROM reaches WHERE kind = ? AND senderId = ? AND at > ?", {kind, sender, since});
        if (!n) return uncounted();
        // The reach being asked about is not in the count yet, hence >=: at a rate of 20, 19
        // stored rows let one more through and 20 refuse it.
        if (*n >= rates.perSender) return tooMany("too many " + what + ": at most " + std::to_string(rates.perSender) + perMinute);
    }
    if (rates.perSenderAndTarget > 0) {
        auto n = count("SELECT count(*) FROM reaches WHERE kind = ? AND senderId = ? AND targetId = ? AND at > ?",
                       {kind, sender, target, since});
        if (!n) return uncounted();
        if (*n >= rates.perSenderAndTarget)
            return tooMany("too many " + what + " to this user: at most " + std::to_string(rates.perSenderAndTarget) + perMinute);
    }
    if (rates.perTarget > 0) {
        auto n = count("SELECT count(*) FROM reaches WHERE kind = ? AND targetId = ? AND at > ?", {kind, target, since});
        if (!n) return uncounted();
        if (*n >= rates.perTarget)
            return tooMany("this user has been sent too many " + what + ": at most " + std::to_string(rates.perTarget) +
                           perMinute + " from everyone");
    }
    return std::nullopt;
}

fnd::MaybeError ReachLimiter::note(const std::string& kind, const std::string& sender, const std::string& target,
                                   double now) {
    // The new row goes in first, then up to two expired ones go, oldest first. A backlog of 1000
    // expired rows is gone after 500 notes, without one call paying for it all.
    if (auto e = db_.exec("INSERT INTO reaches (kind, senderId, targetId, at) VALUES (?, ?, ?, ?)", {kind, sender, target, now}))
        return e;
    // Two old rows go for each new one: the table shrinks back to the window's traffic.
    return db_.exec("DELETE FROM reaches WHERE rowid IN (SELECT rowid FROM reaches WHERE at <= ? ORDER BY at LIMIT 2)",
                    {now - kWindowSeconds});
}

}  // namespace backend
