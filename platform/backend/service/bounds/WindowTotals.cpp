/*
 * Keeps running totals of window counts in memory and gathers the counts of open and committed
 * transactions until they are written. Two stores work side by side: entries_ answers asks and may
 * be thrown away at will, while dues_ and held_ carry counts the table does not have yet. A count
 * enters through addDue, moves from dues_ to held_ in committed, and leaves held_ once a later
 * commit has written what dueRows chose. When an entry is missing, appendDues adds those unwritten
 * counts to the ones read from the table.
 */
#include "platform/backend/service/bounds/WindowTotals.h"

#include <algorithm>
#include <unordered_set>

namespace backend {

std::string WindowTotals::key(const std::string& kind, const std::string& subject) {
    // A kind never holds a NUL, so no pair can pass for another.
    std::string out;
    out.reserve(kind.size() + 1 + subject.size());
    out.append(kind).push_back('\0');
    out.append(subject);
    return out;
}

// With a window of 60 at 100, a count at 40 goes and one at 40.5 stays. Every count popped leaves
// the sum too, so the sum matches what remains.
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
    clock_ = now;
    // Entries may include counts that the rollback undid, and nothing tells which, so all go.
    if (rollbacks != rollbacks_) {
        entries_.clear();
        recency_.clear();
        rollbacks_ = rollbacks;
        return nullptr;
    }
    auto it = entries_.find(key(kind, subject));
    if (it == entries_.end()) return nullptr;
    Entry& entry = it->second;
    // Counts already dropped for a later instant cannot come back, so an earlier ask would get too
    // small a sum.
    if (entry.windowSeconds != windowSeconds || now < entry.lastAsked) {
        erase(it);
        return nullptr;
    }
    drop(entry, now);
    touch(it);
    return &entry;
}

void WindowTotals::erase(std::unordered_map<std::string, Entry>::iterator it) {
    // The list node goes first, because its place is known only through the entry.
    recency_.erase(it->second.place);
    entries_.erase(it);
}

void WindowTotals::touch(std::unordered_map<std::string, Entry>::iterator it) {
    // Splicing relinks the node without copying it, so the place stored in the entry stays valid.
    recency_.splice(recency_.begin(), recency_, it->second.place);
}

WindowTotals::Entry& WindowTotals::keep(const std::string& kind, const std::string& subject, double windowSeconds,
                                        double now, std::deque<std::pair<double, int64_t>> counts) {
    auto [it, made] = entries_.try_emplace(key(kind, subject));
    if (made) {
        recency_.push_front(it->first);
        it->second.place = recency_.begin();
        // The least recently asked goes; it is read from the table when asked again.
        if (entries_.size() > kMostEntries) erase(entries_.find(recency_.back()));
    } else {
        touch(it);
    }
    Entry& entry = it->second;
    entry.windowSeconds = windowSeconds;
    entry.counts = std::move(counts);
    entry.sum = 0;
    // The sum takes in every count given, since drop subtracts those already past the window.
    for (const auto& [at, amount] : entry.counts) entry.sum += amount;
    drop(entry, now);
    return entry;
}

void WindowTotals::add(const std::string& kind, const std::string& subject, double windowSeconds, double at,
                       int64_t amount) {
    clock_ = at;
    auto it = entries_.find(key(kind, subject));
    // No entry is begun here: one holding this count alone would pass for the subject's whole
    // total.
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    // Out of order or for another window: read again from the table when next asked.
    if (entry.windowSeconds != windowSeconds || at < entry.lastAsked ||
        (!entry.counts.empty() && at < entry.counts.back().first)) {
        erase(it);
        return;
    }
    entry.counts.emplace_back(at, amount);
    entry.sum += amount;
}

void WindowTotals::forget(const std::string& kind, const std::string& subject, bool inTransaction) {
    if (auto it = entries_.find(key(kind, subject)); it != entries_.end()) erase(it);
    // The held rows stay until the commit, as a rollback must find them unchanged; the marker's
    // position among the dues tells which counts it takes away.
    if (inTransaction) dues_.push_back({kind, subject, 0, 0, 0, true});
    else held_.erase(key(kind, subject));  // its rows are deleted for good already
}

void WindowTotals::addDue(Due due) {
    add(due.kind, due.subject, due.windowSeconds, due.at, due.amount);
    dues_.push_back(std::move(due));
}

void WindowTotals::merge(std::vector<Due>& rows, const Due& due) {
    if (due.forgets) {
        rows.clear();
        return;
    }
    for (auto& row : rows)
        if (row.windowSeconds == due.windowSeconds) {
            row.at = std::max(row.at, due.at);
            row.amount += due.amount;
            return;
        }
    rows.push_back(due);
}

bool WindowTotals::ofAge(const Held& held, double now) const {
    return held.since <= now - kHoldSeconds || held.since > now;
}

std::optional<double> WindowTotals::nextDue() const {
    for (const auto& [turn, subjectKey] : heldOrder_) {
        auto it = held_.find(subjectKey);
        // A differing turn means the subject was written or forgotten and then held anew, so its
        // live place lies further back.
        if (it != held_.end() && it->second.turn == turn) return it->second.since + kHoldSeconds;
    }
    return std::nullopt;
}

// Chooses without changing anything; the subjects leave held_ only in committed, so a commit that
// fails loses none of them.
WindowTotals::DueRows WindowTotals::dueRows(bool all) const {
    std::unordered_set<std::string> forgotten;
    for (const auto& due : dues_)
        if (due.forgets) forgotten.insert(key(due.kind, due.subject));
    DueRows out;
    const double now = clock();
    size_t left = held_.size();
    for (const auto& [turn, subjectKey] : heldOrder_) {
        auto it = held_.find(subjectKey);
        if (it == held_.end() || it->second.turn != turn) continue;
        // Here left is the number of held subjects not yet passed. With 4100 held and none of age,
        // the four oldest are taken and the walk stops at 4096.
        if (!all && !ofAge(it->second, now) && left <= kMostHeld) break;
        --left;
        if (forgotten.count(subjectKey)) continue;
        out.rows.insert(out.rows.end(), it->second.rows.begin(), it->second.rows.end());
        out.subjects.push_back(subjectKey);
    }
    if (!out.rows.empty()) out.latest = std::max(now, clock_);
    return out;
}

void WindowTotals::committed(const DueRows& written) {
    // Written subjects leave before the dues are taken in, so one counted again in this
    // transaction starts a new turn and its written rows are not written twice.
    for (const auto& subjectKey : written.subjects) held_.erase(subjectKey);
    for (const auto& due : dues_) {
        const std::string subjectKey = key(due.kind, due.subject);
        auto it = held_.find(subjectKey);
        if (due.forgets) {
            if (it != held_.end()) held_.erase(it);
            continue;
        }
        if (it == held_.end()) {
            it = held_.emplace(subjectKey, Held{{}, due.at, ++turns_}).first;
            heldOrder_.emplace_back(turns_, subjectKey);
        }
        merge(it->second.rows, due);
    }
    dues_.clear();
    // Stale places are cleared from the front only; those behind a live one wait until it goes.
    while (!heldOrder_.empty()) {
        auto it = held_.find(heldOrder_.front().second);
        if (it != held_.end() && it->second.turn == heldOrder_.front().first) break;
        heldOrder_.pop_front();
    }
    if (held_.empty()) heldOrder_.clear();
}

// The order matters: held counts come before the dues, and a forgetting clears all gathered so
// far, the table's included. Table 10, held 5, due 1, a forgetting, then due 2 leaves only the 2.
void WindowTotals::appendDues(const std::string& kind, const std::string& subject, double since,
                              std::deque<std::pair<double, int64_t>>& counts) const {
    if (auto it = held_.find(key(kind, subject)); it != held_.end())
        for (const auto& row : it->second.rows)
            if (row.at > since) counts.emplace_back(row.at, row.amount);
    for (const auto& due : dues_) {
        if (due.kind != kind || due.subject != subject) continue;
        if (due.forgets) counts.clear();
        else if (due.at > since) counts.emplace_back(due.at, due.amount);
    }
    // A clock set back meanwhile: kept in the order of their instants.
    auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(counts.begin(), counts.end(), earlier)) std::stable_sort(counts.begin(), counts.end(), earlier);
}

}  // namespace backend
