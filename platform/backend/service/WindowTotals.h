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
// Inside a transaction the counts are also kept here as due. A savepoint rolled back takes its
// dues back with it, a whole transaction rolled back all of them. When it commits they are
// held, one row per kind, subject and window, and written to the table at the first commit a
// second (kHoldSeconds) of counts after the first held one, or when the connection closes
// (WindowCounts::writeDue): a busy subject pays one insert a second, not one per write. A crash
// forgets at most that last second of counts.
class WindowTotals {
public:
    static constexpr double kHoldSeconds = 1;
    // Subjects held past it are written at the next commit, whatever their age.
    static constexpr size_t kMostHeld = 4096;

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
    // Whether the commit of the open transaction writes what is held and due: a second of
    // counts since the first held one, a clock set back, or too many subjects held.
    bool writesAtCommit() const;
    // Whether counts committed earlier wait to be written.
    bool holds() const { return !held_.empty(); }
    // The open transaction committed: its dues are held, or were written with what was held.
    void committed(bool written);
    // What the held counts and the dues come to in the table: one row per kind, subject and
    // window, their sum at the last instant (each due is later than those before it but for a
    // clock set back); a subject forgotten meanwhile keeps only what was counted after.
    // `latest`: the instant of the last count made (the clock's now), none when nothing is to
    // be written.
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
    // The held counts and dues of `kind` and `subject` later than `since`, after `counts` (read
    // from the table).
    void appendDues(const std::string& kind, const std::string& subject, double since,
                    std::deque<std::pair<double, int64_t>>& counts) const;

private:
    static std::string key(const std::string& kind, const std::string& subject);
    static void drop(Entry& entry, double now);
    // One due merged into the rows of its kind and subject.
    static void merge(std::vector<DueRow>& rows, const Due& due);
    // Forgets the entries whose counts have all left their window, once the map has doubled.
    void sweep(double now);

    std::unordered_map<std::string, Entry> entries_;
    std::vector<Due> dues_;
    std::unordered_map<std::string, std::vector<DueRow>> held_;  // by key()
    std::optional<double> heldSince_;                             // the first held count's instant
    double lastCounted_ = 0;                                      // the last count's instant
    uint64_t rollbacks_ = 0;
    size_t sweepAt_ = 1024;
};

}  // namespace backend
