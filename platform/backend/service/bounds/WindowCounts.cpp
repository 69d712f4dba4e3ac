/*
 * Keeps sliding-window counts as rows of kind, subject, time and amount, and refuses what would
 * take a sum past its cap. Sums come from the table, or from totals held in memory when the
 * database has them. With such totals, a count made inside an open transaction is handed to them
 * as due, and writeDue is what puts due rows in the table. Ended rows are deleted a few at a time
 * by the calls that write new ones, so no separate sweep is needed here. createSchema must come
 * first.
 */
#include "platform/backend/service/bounds/WindowCounts.h"

#include <sqlite3.h>

#include <algorithm>
#include <deque>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {

// A count of an older store, kept before each count knew its window's end, ends a day after it
// was made: no window of the service is longer by default.
constexpr double kOlderCountSeconds = 86400;

// The table name becomes part of the SQL text, so it must be a constant of the program; the column
// is bound as a value.
bool hasColumn(Database& db, const char* table, const char* column) {
    auto stmt = db.prepare(std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?");
    stmt.bind(1, std::string(column));
    return stmt.step();
}

}  // namespace

fnd::MaybeError WindowCounts::createSchema() {
    if (auto e = db_.exec(
            "CREATE TABLE IF NOT EXISTS window_counts (kind TEXT NOT NULL, subject TEXT NOT NULL, at REAL NOT NULL, "
            "amount INTEGER NOT NULL, until REAL NOT NULL DEFAULT 0);"
            "CREATE INDEX IF NOT EXISTS window_counts_subject ON window_counts (kind, subject, at);"))
        return e;
    // CREATE TABLE IF NOT EXISTS leaves an older table as it was, without this column.
    if (!hasColumn(db_, "window_counts", "until")) {
        // The column and its values must land together: with the column alone, the next start
        // would skip this step and leave `until` at 0, which prune takes for long ended.
        Transaction tx(db_);
        if (auto e = db_.exec("ALTER TABLE window_counts ADD COLUMN until REAL NOT NULL DEFAULT 0")) return e;
        if (auto e = db_.exec("UPDATE window_counts SET until = at + ?", {kOlderCountSeconds})) return e;
        if (auto e = tx.commit()) return e;
    }
    // Made last, since on an older table the column exists only after the step above.
    return db_.exec("CREATE INDEX IF NOT EXISTS window_counts_until ON window_counts (until);");
}

// A row exactly one window old is out: at 100 with a window of 60, a count made at 40 is left out
// and one at 41 is summed. INT64_MAX stands for a sum that could not be read, and callers must
// treat it as a refusal.
int64_t WindowCounts::total(const std::string& kind, const std::string& subject, double windowSeconds, double now) {
    auto* totals = db_.windowTotals();
    if (!totals) {
        auto stmt = db_.prepare("SELECT IFNULL(sum(amount), 0) FROM window_counts WHERE kind = ? AND subject = ? AND at > ?");
        stmt.bindAll({kind, subject, now - windowSeconds});
        // A sum the store could not make lets nothing through.
        return stmt.step() ? stmt.columnInt(0) : INT64_MAX;
    }
    if (auto* entry = totals->find(kind, subject, windowSeconds, now, db_.rollbacks())) return entry->sum;
    auto stmt = db_.prepare("SELECT at, amount FROM window_counts WHERE kind = ? AND subject = ? AND at > ? ORDER BY at");
    stmt.bindAll({kind, subject, now - windowSeconds});
    std::deque<std::pair<double, int64_t>> counts;
    while (stmt.step()) counts.emplace_back(stmt.columnDouble(0), stmt.columnInt(1));
    // A read that broke off must not be kept as a total, or later asks would see too low a sum.
    if (!stmt.valid() || stmt.failed()) return INT64_MAX;
    // Counts still due are not in the table yet, so they are asked for before the list is judged
    // empty.
    totals->appendDues(kind, subject, now - windowSeconds, counts);
    // A subject with nothing counted is not kept: asks about ever new ones (made-up numbers,
    // fresh devices) cost the table an index look-up, not the writer memory.
    if (counts.empty()) return 0;
    return totals->keep(kind, subject, windowSeconds, now, std::move(counts)).sum;
}

fnd::MaybeError WindowCounts::check(const std::vector<Cap>& caps, double windowSeconds, double now,
                                    const fnd::Error& refusal) {
    for (const auto& cap : caps) {
        if (cap.subject.empty()) continue;
        const int64_t counted = total(cap.kind, cap.subject, windowSeconds, now);
        // Compared by subtraction, as counted + amount could overflow. With most 5 and amount 1, a
        // count of 4 passes and 5 is refused. The failed sum is tested by itself because a huge
        // cap could let it through.
        if (counted == INT64_MAX || cap.amount > cap.most || counted > cap.most - cap.amount)
            return cap.refusal ? *cap.refusal : refusal;
    }
    return std::nullopt;
}

// Deletes at most `most` rows whose window has ended, the longest ended first, so one call's work
// stays bounded.
fnd::MaybeError WindowCounts::prune(double now, int64_t most) {
    return db_.exec(
        "DELETE FROM window_counts WHERE rowid IN "
        "(SELECT rowid FROM window_counts WHERE until <= ? ORDER BY until LIMIT ?)",
        {now, most});
}

// Counts without judging. One row written allows 4 deletions, three allow 6.
fnd::MaybeError WindowCounts::add(const std::vector<Cap>& caps, double windowSeconds, double now) {
    int64_t written = 0;
    for (const auto& cap : caps) {
        if (cap.subject.empty()) continue;
        if (auto e = insert(cap, windowSeconds, now)) return e;
        ++written;
    }
    if (written == 0 || defers()) return std::nullopt;
    return prune(now, std::max<int64_t>(4, 2 * written));
}

// SQLite's autocommit is off exactly while a transaction is open. Without totals in memory there
// is nowhere to hold a due row, so it is written at once.
bool WindowCounts::defers() const { return db_.windowTotals() && !sqlite3_get_autocommit(db_.handle()); }

fnd::MaybeError WindowCounts::insertRow(const std::string& kind, const std::string& subject, double at, int64_t amount,
                                        double windowSeconds) {
    return db_.exec("INSERT INTO window_counts (kind, subject, at, amount, until) VALUES (?, ?, ?, ?, ?)",
                    {kind, subject, at, amount, at + windowSeconds});
}

fnd::MaybeError WindowCounts::writeDue(const WindowTotals::DueRows& due) {
    for (const auto& row : due.rows)
        if (auto e = insertRow(row.kind, row.subject, row.at, row.amount, row.windowSeconds)) return e;
    // Prunes once for the whole batch, by the time the batch brings with it.
    if (due.latest)
        if (auto e = prune(*due.latest, std::max<int64_t>(4, 2 * int64_t(due.rows.size())))) return e;
    return std::nullopt;
}

fnd::MaybeError WindowCounts::forget(const std::string& kind, const std::string& subject) {
    if (auto e = db_.exec("DELETE FROM window_counts WHERE kind = ? AND subject = ?", {kind, subject})) return e;
    // The total in memory must go with the rows, or it would go on counting against the subject.
    if (auto* totals = db_.windowTotals()) totals->forget(kind, subject, defers());
    return std::nullopt;
}

fnd::MaybeError WindowCounts::insert(const Cap& cap, double windowSeconds, double now) {
    if (defers()) {
        db_.windowTotals()->addDue({cap.kind, cap.subject, windowSeconds, now, cap.amount});
        return std::nullopt;
    }
    // The table comes first: a failed write returns before the total in memory is raised.
    if (auto e = insertRow(cap.kind, cap.subject, now, cap.amount, windowSeconds)) return e;
    if (auto* totals = db_.windowTotals()) totals->add(cap.kind, cap.subject, windowSeconds, now, cap.amount);
    return std::nullopt;
}

fnd::MaybeError WindowCounts::admit(const std::vector<Cap>& caps, double windowSeconds, double now,
                                    const fnd::Error& refusal) {
    std::vector<int64_t> counted(caps.size(), 0);
    const fnd::Error* refused = nullptr;
    // All sums are read before anything is inserted, so the caps are judged on the same state and
    // one refusal keeps the whole request from being counted as admitted.
    for (size_t i = 0; i < caps.size(); ++i) {
        const auto& cap = caps[i];
        if (cap.subject.empty()) continue;
        counted[i] = total(cap.kind, cap.subject, windowSeconds, now);
        if (!refused && (counted[i] == INT64_MAX || cap.amount > cap.most || counted[i] > cap.most - cap.amount))
            refused = cap.refusal ? &*cap.refusal : &refusal;
    }
    int64_t written = 0;
    for (size_t i = 0; i < caps.size(); ++i) {
        const auto& cap = caps[i];
        if (cap.subject.empty() || counted[i] == INT64_MAX) continue;
        // A refused request is still counted on caps that ask for it, so pressing on prolongs the
        // refusal. With most 10 and amount 1 this happens while the count is 1 to 19 and stops at
        // 20, which bounds the rows a flood can add. A subject with no count in the window gets no
        // row from a refusal.
        if (refused && !(cap.countsRefused && counted[i] > 0 && counted[i] < 2 * cap.most)) continue;
        if (auto e = insert(cap, windowSeconds, now)) return e;
        ++written;
    }
    // Two ended counts go for each new one: the table shrinks back to the windows' traffic.
    if (written > 0 && !defers())
        if (auto e = prune(now, std::max<int64_t>(4, 2 * written))) return e;
    return refused ? std::optional(*refused) : std::nullopt;
}

}  // namespace backend
