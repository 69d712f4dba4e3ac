#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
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
// with each count written, and forgotten whole when the connection rolls anything back. A
// bounded one (kMostEntries): asks about ever new subjects (made-up numbers, fresh devices)
// push out the least recently asked, which are read back from the table when asked again.
//
// Inside a transaction the counts are also kept here as due. A savepoint rolled back takes its
// dues back with it, a whole transaction rolled back all of them. When it commits they are
// held, one row per kind, subject and window, and each subject's rows are written to the table
// by the first commit a second (kHoldSeconds) of counts after its first held one, or when the
// connection closes (WindowCounts::writeDue): a busy subject pays one insert a second, not one
// per write, and each commit writes the few subjects that came of age, never all at once.
// Their age is judged by the clock (setClock) where one is set, so that the service's timer
// (HeldCountsWriter) writes them when no commit comes. A crash forgets about the last second
// of counts.
class WindowTotals {
public:
    static constexpr double kHoldSeconds = 1;
    // Subjects held past it are written at the next commit, whatever their age.
    static constexpr size_t kMostHeld = 4096;
    // Entries kept; a hot subject is asked again long before this many others push it out.
    static constexpr size_t kMostEntries = 16384;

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
        std::list<std::string>::iterator place;  // in recency_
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
    // What a savepoint begun now would take back: the dues from here on.
    size_t dueMark() const { return dues_.size(); }
    void dropDuesFrom(size_t mark) { if (mark < dues_.size()) dues_.resize(mark); }
    // Whether counts committed earlier wait to be written.
    bool holds() const { return !held_.empty(); }
    // When the oldest held subject comes of age (none: nothing held).
    std::optional<double> nextDue() const;
    // The clock ages are judged by; none: the instant of the last ask or count.
    void setClock(std::function<double()> clock) { wallClock_ = std::move(clock); }
    double clock() const { return wallClock_ ? wallClock_() : clock_; }
    // Subjects whose totals are kept in memory.
    size_t entries() const { return entries_.size(); }
    // The held counts that the commit of the open transaction writes: the subjects held a
    // second of counts or more (or since an instant the clock was set back from), the oldest
    // past kMostHeld, or `all`. One row per kind, subject and window, their sum at the last
    // instant; a subject the transaction forgot waits for its forgetting instead. `latest`:
    // the instant of the last ask or count (the clock's now), none when nothing is written.
    struct DueRows {
        std::vector<Due> rows;  // none of them a forgetting
        std::optional<double> latest;
        std::vector<std::string> subjects;  // the held subjects written, by key()
    };
    DueRows dueRows(bool all) const;
    // The open transaction committed with `written` in it: those subjects are no longer held,
    // and its dues are.
    void committed(const DueRows& written);
    // The held counts and dues of `kind` and `subject` later than `since`, after `counts` (read
    // from the table).
    void appendDues(const std::string& kind, const std::string& subject, double since,
                    std::deque<std::pair<double, int64_t>>& counts) const;

private:
    static std::string key(const std::string& kind, const std::string& subject);
    static void drop(Entry& entry, double now);
    // One due merged into the rows of its kind and subject.
    static void merge(std::vector<Due>& rows, const Due& due);
    void erase(std::unordered_map<std::string, Entry>::iterator it);
    // Marks the entry as the most recently asked.
    void touch(std::unordered_map<std::string, Entry>::iterator it);

    std::unordered_map<std::string, Entry> entries_;
    // Keys of entries_, the most recently asked first; each entry knows its place.
    std::list<std::string> recency_;
    std::vector<Due> dues_;
    struct Held {
        std::vector<Due> rows;
        double since = 0;    // the instant of its first held count
        uint64_t turn = 0;   // its place in heldOrder_
    };
    bool ofAge(const Held& held, double now) const;
    std::unordered_map<std::string, Held> held_;  // by key()
    // (turn, key()) of the held subjects, oldest first; an entry whose subject was written or
    // forgotten since (or held again, in a later turn) is passed over.
    std::deque<std::pair<uint64_t, std::string>> heldOrder_;
    uint64_t turns_ = 0;
    double clock_ = 0;  // the instant of the last ask or count
    std::function<double()> wallClock_;
    uint64_t rollbacks_ = 0;
};

}  // namespace backend
