#include "platform/backend/service/WindowCounts.h"

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

fnd::MaybeError WindowCounts::createSchema() {
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS window_counts (kind TEXT NOT NULL, subject TEXT NOT NULL, at REAL NOT NULL, "
        "amount INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS window_counts_subject ON window_counts (kind, subject, at);");
}

int64_t WindowCounts::total(const std::string& kind, const std::string& subject, double windowSeconds, double now) {
    auto stmt = db_.prepare("SELECT IFNULL(sum(amount), 0) FROM window_counts WHERE kind = ? AND subject = ? AND at > ?");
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

fnd::MaybeError WindowCounts::admit(const std::vector<Cap>& caps, double windowSeconds, double now,
                                    const fnd::Error& refusal) {
    // What is older than the window goes as new counts come (per kind: windows differ).
    for (const auto& cap : caps)
        if (auto e = db_.exec("DELETE FROM window_counts WHERE kind = ? AND at <= ?", {cap.kind, now - windowSeconds}))
            return e;
    if (auto e = check(caps, windowSeconds, now, refusal)) return e;
    for (const auto& cap : caps) {
        if (cap.subject.empty()) continue;
        if (auto e = db_.exec("INSERT INTO window_counts (kind, subject, at, amount) VALUES (?, ?, ?, ?)",
                              {cap.kind, cap.subject, now, cap.amount}))
            return e;
    }
    return std::nullopt;
}

}  // namespace backend
