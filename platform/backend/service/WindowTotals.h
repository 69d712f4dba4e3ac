#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backend {

// What the writer's connection has read of the window counts, per kind and subject: the counts
// within the window (instant, amount, oldest first) and their sum, so that an ask adds and
// drops at the window's ends instead of summing every count in it (an address's day of chat
// is thousands). Only a copy of the table: made from it on the first ask after a start, changed
// with each count written, and forgotten whole when the connection rolls anything back.
//
// Inside a transaction the counts are also held here as due, and written to the table when it
// commits, one row per kind and subject (WindowCounts::writeDue): a group of writes pays one
// insert per subject it counted, not one per count. A savepoint rolled back takes its dues back
// with it, a whole transaction rolled back all of them.
class WindowTotals {
public:
    struct Due {
        std::string kind;
        std::string subject;
        double windowSeconds = 0;
        double at = 0;
        int64_t amount = 0;
        bool forgets = false;  // the subject's counts so far were taken away (its rows deleted)
    };
    struct Entry {
        double windowSeconds = 0;
        double lastAsked = 0;
        std::deque<std::pair<double, int64_t>> counts;
        int64_t sum = 0;
    };

    // The entry of `kind` and `subject` as of `now` (counts past the window dropped), or none
    // when it must be read from the table: never read, read for another window, or asked for
    // an earlier instant than before. `rollbacks` is the connection's count of rollbacks.
    Entry* find(const std::string& kind, const std::string& subject, double windowSeconds, double now,
                uint64_t rollbacks);
    // Keeps what the table holds of `kind` and `subject` within the window as of `now`.
    Entry& keep(const std::string& kind, const std::string& subject, double windowSeconds, double now,
                std::deque<std::pair<double, int64_t>> counts);
    // One count written to the table; entries it does not fit are forgotten.
    void add(const std::string& kind, const std::string& subject, double windowSeconds, double at, int64_t amount);
    // The table's counts of `kind` and `subject` deleted: read them again at the next ask.
    // Inside a transaction its dues so far go too, in turn: a savepoint rolled back takes the
    // forgetting back with the deletion.
    void forget(const std::string& kind, const std::string& subject, bool inTransaction);

    // A count made inside a transaction, for the table at its commit; counted as add() does.
    void addDue(Due due);
    const std::vector<Due>& dues() const { return dues_; }
    // What a savepoint begun now would take back: the dues from here on.
    size_t dueMark() const { return dues_.size(); }
    void dropDuesFrom(size_t mark) { if (mark < dues_.size()) dues_.resize(mark); }
    // What the dues come to in the table: one row per kind, subject and window, their sum at
    // the last instant (each due is later than those before it but for a clock set back); a
    // subject forgotten meanwhile keeps only what was counted after. `latest`: the last
    // instant counted, none when nothing was.
    struct DueRow {
        std::string kind;
        std::string subject;
        double windowSeconds = 0;
        double at = 0;
        int64_t amount = 0;
    };
    struct DueRows {
        std::vector<DueRow> rows;
        std::optional<double> latest;
    };
    DueRows dueRows() const;
    // The dues of `kind` and `subject` later than `since`, after `counts` (read from the table).
    void appendDues(const std::string& kind, const std::string& subject, double since,
                    std::deque<std::pair<double, int64_t>>& counts) const;

private:
    static std::string key(const std::string& kind, const std::string& subject);
    static void drop(Entry& entry, double now);
    // Forgets the entries whose counts have all left their window, once the map has doubled.
    void sweep(double now);

    std::unordered_map<std::string, Entry> entries_;
    std::vector<Due> dues_;
    uint64_t rollbacks_ = 0;
    size_t sweepAt_ = 1024;
};

}  // namespace backend
