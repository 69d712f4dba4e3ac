/*
 * Keeps per-subject sums over a sliding window in memory, and gathers counts made in transactions
 * until they are written as merged rows. A null from find() means the counts must be read anew and
 * given to keep(), with appendDues() adding those not written yet. addDue() updates the entry and
 * queues the count in dues_; committed() then folds the queue into held_, or empties both once
 * they are written. writesAtCommit() and dueRows() read that queue, so they must be called before
 * committed().
 */
#include "platform/backend/service/WindowTotals.h"

#include <algorithm>

namespace backend {

// Without the separator, "a" with "bc" and "ab" with "c" would share one entry.
std::string WindowTotals::key(const std::string& kind, const std::string& subject) {
    // A kind never holds a NUL, so no pair can pass for another.
    std::string out;
    out.reserve(kind.size() + 1 + subject.size());
    out.append(kind).push_back('\0');
    out.append(subject);
    return out;
}

// With a window of 60 and now at 100, a count at 40 goes and one at 41 stays. Only the front is
// looked at, so the counts must be in order of time; each one leaving is taken off the sum, which
// spares adding up the rest.
void WindowTotals::drop(Entry& entry, double now) {
    // As the table is asked: a count is within the window when it is later than its start.
    const double start = now - entry.windowSeconds;
    while (!entry.counts.empty() && entry.counts.front().first <= start) {
        entry.sum -= entry.counts.front().second;
        entry.counts.pop_front();
    }
    entry.lastAsked = now;
}

WindowTotals::Entry* WindowTotals::find(const std::string& kind, const std::string& subject, double windowSeconds,
                                        double now, uint64_t rollbacks) {
    // A rollback may have undone counts already added to entries, and nothing records which, so
    // all of them go. dues_ and held_ are left alone here.
    if (rollbacks != rollbacks_) {
        entries_.clear();
        rollbacks_ = rollbacks;
        return nullptr;
    }
    auto it = entries_.find(key(kind, subject));
    if (it == entries_.end()) return nullptr;
    Entry& entry = it->second;
    // Counts dropped for a later instant cannot be brought back, so an ask for an earlier one has
    // to start again from the table.
    if (entry.windowSeconds != windowSeconds || now < entry.lastAsked) {
        entries_.erase(it);
        return nullptr;
    }
    drop(entry, now);
    return &entry;
}

WindowTotals::Entry& WindowTotals::keep(const std::string& kind, const std::string& subject, double windowSeconds,
                                        double now, std::deque<std::pair<double, int64_t>> counts) {
    // Sweeping comes before the insertion: afterwards it could erase the new entry, when that has
    // no live counts, and leave the returned reference dangling.
    if (entries_.size() >= sweepAt_) sweep(now);
    Entry& entry = entries_[key(kind, subject)];
    entry.windowSeconds = windowSeconds;
    entry.counts = std::move(counts);
    entry.sum = 0;
    for (const auto& [at, amount] : entry.counts) entry.sum += amount;
    drop(entry, now);
    return entry;
}

void WindowTotals::add(const std::string& kind, const std::string& subject, double windowSeconds, double at,
                       int64_t amount) {
    // Set even when no entry is kept, since dueRows() reports it as the latest instant.
    lastCounted_ = at;
    auto it = entries_.find(key(kind, subject));
    // Nothing is lost without an entry: the next find() returns null and the counts are read then.
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    // Out of order or for another window: read again from the table when next asked.
    if (entry.windowSeconds != windowSeconds || at < entry.lastAsked ||
        (!entry.counts.empty() && at < entry.counts.back().first)) {
        entries_.erase(it);
        return;
    }
    entry.counts.emplace_back(at, amount);
    entry.sum += amount;
}

void WindowTotals::sweep(double now) {
    // The newest count is last, so once it has left the window all the others have too.
    std::erase_if(entries_, [now](const auto& item) {
        const Entry& entry = item.second;
        return entry.counts.empty() || entry.counts.back().first <= now - entry.windowSeconds;
    });
    // With 1500 entries left the next sweep waits for 3000, so its cost is spread over at least as
    // many insertions as there were entries kept.
    sweepAt_ = std::max<size_t>(1024, 2 * entries_.size());
}

void WindowTotals::forget(const std::string& kind, const std::string& subject, bool inTransaction) {
    entries_.erase(key(kind, subject));
    // The held rows stay until the commit, because a rollback must be able to bring them back; the
    // marker in dues_ cancels them when committed() or dueRows() merges it.
    if (inTransaction) dues_.push_back({kind, subject, 0, 0, 0, true});
    else held_.erase(key(kind, subject));  // its rows are deleted for good already
}

void WindowTotals::addDue(Due due) {
    // Runs before the move, which would leave the strings it reads empty.
    add(due.kind, due.subject, due.windowSeconds, due.at, due.amount);
    dues_.push_back(std::move(due));
}

void WindowTotals::merge(std::vector<DueRow>& rows, const Due& due) {
    // Only what came before the marker is cleared, so the dues have to be merged in the order they
    // were made.
    if (due.forgets) {
        rows.clear();
        return;
    }
    for (auto& row : rows)
        if (row.windowSeconds == due.windowSeconds) {
            // Amounts of 2 at 10.1 and 3 at 10.6 become one row of 5 at 10.6: the merged row
            // leaves the window with its latest count.
            row.at = std::max(row.at, due.at);
            row.amount += due.amount;
            return;
        }
    rows.push_back({due.kind, due.subject, due.windowSeconds, due.at, due.amount});
}

bool WindowTotals::writesAtCommit() const {
    std::optional<double> first, latest;
    for (const auto& due : dues_) {
        if (due.forgets) continue;
        first = std::min(first.value_or(due.at), due.at);
        latest = std::max(latest.value_or(due.at), due.at);
    }
    // Nothing counted: no instant to tell the held counts' age by, and nothing to add to them.
    if (!latest) return false;
    // With nothing held, the age is measured from this transaction's own earliest count. If the
    // first held count is at 10.0, a latest due at 10.4 goes on being held and one at 11.0 brings
    // the write.
    const double since = heldSince_.value_or(*first);
    return *latest - since >= kHoldSeconds || *latest < since || held_.size() + dues_.size() > kMostHeld;
}

void WindowTotals::committed(bool written) {
    if (written) {
        held_.clear();
        heldSince_.reset();
    } else {
        for (const auto& due : dues_) {
            const std::string subjectKey = key(due.kind, due.subject);
            auto& rows = held_[subjectKey];
            merge(rows, due);
            // A forgotten subject must not leave an empty list behind, or holds() would report
            // something to write.
            if (rows.empty()) held_.erase(subjectKey);
            if (due.forgets) continue;
            heldSince_ = std::min(heldSince_.value_or(due.at), due.at);
        }
        if (held_.empty()) heldSince_.reset();
    }
    dues_.clear();
}

WindowTotals::DueRows WindowTotals::dueRows() const {
    // Works on a copy, so held_ and dues_ remain complete until committed() says whether the write
    // went through.
    auto merged = held_;
    for (const auto& due : dues_) merge(merged[key(due.kind, due.subject)], due);
    DueRows out;
    for (auto& [subjectKey, rows] : merged)
        for (auto& row : rows) out.rows.push_back(std::move(row));
    // The instant of the last count made, even when the clock was set back since an earlier one.
    if (!out.rows.empty()) out.latest = lastCounted_;
    return out;
}

void WindowTotals::appendDues(const std::string& kind, const std::string& subject, double since,
                              std::deque<std::pair<double, int64_t>>& counts) const {
    if (auto it = held_.find(key(kind, subject)); it != held_.end())
        for (const auto& row : it->second)
            if (row.at > since) counts.emplace_back(row.at, row.amount);
    for (const auto& due : dues_) {
        if (due.kind != kind || due.subject != subject) continue;
        // Clears the counts read from the table and the held rows added above as well; only dues
        // queued after the marker are added again.
        if (due.forgets) counts.clear();
        else if (due.at > since) counts.emplace_back(due.at, due.amount);
    }
    // A clock set back meanwhile: kept in the order of their instants.
    auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
    // drop() and add() rely on this order. The stable sort keeps counts of the same instant in the
    // order they were added.
    if (!std::is_sorted(counts.begin(), counts.end(), earlier)) std::stable_sort(counts.begin(), counts.end(), earlier);
}

}  // namespace backend
