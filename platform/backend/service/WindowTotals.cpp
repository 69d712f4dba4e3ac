#include "platform/backend/service/WindowTotals.h"

#include <algorithm>
#include <map>

namespace backend {

std::string WindowTotals::key(const std::string& kind, const std::string& subject) {
    // A kind never holds a NUL, so no pair can pass for another.
    std::string out;
    out.reserve(kind.size() + 1 + subject.size());
    out.append(kind).push_back('\0');
    out.append(subject);
    return out;
}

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
    if (rollbacks != rollbacks_) {
        entries_.clear();
        rollbacks_ = rollbacks;
        return nullptr;
    }
    auto it = entries_.find(key(kind, subject));
    if (it == entries_.end()) return nullptr;
    Entry& entry = it->second;
    if (entry.windowSeconds != windowSeconds || now < entry.lastAsked) {
        entries_.erase(it);
        return nullptr;
    }
    drop(entry, now);
    return &entry;
}

WindowTotals::Entry& WindowTotals::keep(const std::string& kind, const std::string& subject, double windowSeconds,
                                        double now, std::deque<std::pair<double, int64_t>> counts) {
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
    auto it = entries_.find(key(kind, subject));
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
    std::erase_if(entries_, [now](const auto& item) {
        const Entry& entry = item.second;
        return entry.counts.empty() || entry.counts.back().first <= now - entry.windowSeconds;
    });
    sweepAt_ = std::max<size_t>(1024, 2 * entries_.size());
}

void WindowTotals::forget(const std::string& kind, const std::string& subject, bool inTransaction) {
    entries_.erase(key(kind, subject));
    if (inTransaction) dues_.push_back({kind, subject, 0, 0, 0, true});
}

void WindowTotals::addDue(Due due) {
    add(due.kind, due.subject, due.windowSeconds, due.at, due.amount);
    dues_.push_back(std::move(due));
}

WindowTotals::DueRows WindowTotals::dueRows() const {
    DueRows out;
    std::map<std::string, size_t> rowOf;  // by key() and window
    std::vector<bool> forgotten;
    for (const auto& due : dues_) {
        std::string subjectKey = key(due.kind, due.subject);
        subjectKey.push_back('\0');
        if (due.forgets) {
            for (auto it = rowOf.lower_bound(subjectKey); it != rowOf.end() && it->first.starts_with(subjectKey);) {
                forgotten[it->second] = true;
                it = rowOf.erase(it);
            }
            continue;
        }
        auto [it, fresh] = rowOf.try_emplace(subjectKey + std::to_string(due.windowSeconds), out.rows.size());
        if (fresh) {
            out.rows.push_back({due.kind, due.subject, due.windowSeconds, due.at, due.amount});
            forgotten.push_back(false);
        } else {
            DueRow& row = out.rows[it->second];
            row.at = std::max(row.at, due.at);
            row.amount += due.amount;
        }
        out.latest = std::max(out.latest.value_or(due.at), due.at);
    }
    std::vector<DueRow> kept;
    for (size_t i = 0; i < out.rows.size(); ++i)
        if (!forgotten[i]) kept.push_back(std::move(out.rows[i]));
    out.rows = std::move(kept);
    return out;
}

void WindowTotals::appendDues(const std::string& kind, const std::string& subject, double since,
                              std::deque<std::pair<double, int64_t>>& counts) const {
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
