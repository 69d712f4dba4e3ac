#include "platform/backend/service/WindowCounts.h"

#include <algorithm>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {

bool hasRunningSums(Database& db) {
    auto stmt = db.prepare("SELECT 1 FROM pragma_table_info('window_counts') WHERE name = 'running'");
    return stmt.step();
}

}  // namespace

fnd::MaybeError WindowCounts::createSchema() {
    if (auto e = db_.exec(
            "CREATE TABLE IF NOT EXISTS window_counts (kind TEXT NOT NULL, subject TEXT NOT NULL, at REAL NOT NULL, "
            "amount INTEGER NOT NULL, running INTEGER NOT NULL DEFAULT 0)"))
        return e;
    // An older store counted without running sums: its events get theirs, in the order the
    // sums are read in.
    if (!hasRunningSums(db_)) {
        Transaction tx(db_);
        if (auto e = db_.exec("ALTER TABLE window_counts ADD COLUMN running INTEGER NOT NULL DEFAULT 0")) return e;
        if (auto e = db_.exec(
                "UPDATE window_counts SET running = sums.running FROM (SELECT rowid AS id, sum(amount) OVER "
                "(PARTITION BY kind, subject ORDER BY at, rowid) AS running FROM window_counts) AS sums "
                "WHERE window_counts.rowid = sums.id"))
            return e;
        if (auto e = tx.commit()) return e;
    }
    return db_.exec(
        "CREATE INDEX IF NOT EXISTS window_counts_subject ON window_counts (kind, subject, at);"
        "CREATE INDEX IF NOT EXISTS window_counts_age ON window_counts (kind, at);");
}

int64_t WindowCounts::total(const std::string& kind, const std::string& subject, double windowSeconds, double now) {
    // The newest event's running sum less the sum before the oldest one in the window; no
    // event in the window: nothing.
    auto stmt = db_.prepare(
        "SELECT IFNULL((SELECT running FROM window_counts WHERE kind = ?1 AND subject = ?2 ORDER BY at DESC, rowid DESC "
        "LIMIT 1) - (SELECT running - amount FROM window_counts WHERE kind = ?1 AND subject = ?2 AND at > ?3 "
        "ORDER BY at, rowid LIMIT 1), 0)");
    stmt.bindAll({kind, subject, now - windowSeconds});
    // A sum the store could not make lets nothing through.
    return stmt.step() ? stmt.columnInt(0) : INT64_MAX;
}

fnd::MaybeError WindowCounts::check(const std::vector<Cap>& caps, double windowSeconds, double now,
                                    const fnd::Error& refusal) {
    for (const auto& cap : caps) {
        if (cap.subject.empty()) continue;
        const int64_t counted = total(cap.kind, cap.subject, windowSeconds, now);
        if (counted == INT64_MAX || cap.amount > cap.most || counted > cap.most - cap.amount) return refusal;
    }
    return std::nullopt;
}

fnd::MaybeError WindowCounts::count(const Cap& cap, double now) {
    double at = now;
    int64_t before = 0;
    {
        auto newest = db_.prepare(
            "SELECT at, running FROM window_counts WHERE kind = ? AND subject = ? ORDER BY at DESC, rowid DESC LIMIT 1");
        newest.bindAll({cap.kind, cap.subject});
        if (newest.step()) {
            // A clock set back counts the event as late as the newest: the sums follow the times.
            at = std::max(at, newest.columnDouble(0));
            before = newest.columnInt(1);
        } else if (newest.failed()) {
            return fnd::Error(errc::kInternal, kBackendErrorDomain, "what was done could not be counted");
        }
    }
    return db_.exec("INSERT INTO window_counts (kind, subject, at, amount, running) VALUES (?, ?, ?, ?, ?)",
                    {cap.kind, cap.subject, at, cap.amount, before + cap.amount});
}

fnd::MaybeError WindowCounts::admit(const std::vector<Cap>& caps, double windowSeconds, double now,
                                    const fnd::Error& refusal) {
    if (auto e = check(caps, windowSeconds, now, refusal)) return e;
    for (const auto& cap : caps) {
        if (cap.subject.empty()) continue;
        if (auto e = count(cap, now)) return e;
        // Two of the kind's expired events go for each new one (no sum reads them any more).
        if (auto e = db_.exec("DELETE FROM window_counts WHERE rowid IN (SELECT rowid FROM window_counts WHERE kind = ? "
                              "AND at <= ? ORDER BY at LIMIT 2)",
                              {cap.kind, now - windowSeconds}))
            return e;
    }
    return std::nullopt;
}

}  // namespace backend
