#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/service/store/Database.h"

namespace backend {

// What a subject did lately, counted in the database over a sliding window (so a restart
// forgets nothing): the one shape of the service's limits per account, address, number, device
// or pair of users. Under the service's write lock; what is counted inside a transaction goes
// with it when that is rolled back.
//
// Each count keeps the instant its window ends; each ask that counts takes a few of the counts
// whose window has ended away, oldest first through that instant's index, so the table holds
// about the windows' traffic and no ask ever scans it.
//
// On the writer's connection inside a transaction, what is counted is judged from the totals
// it keeps in memory, held there once committed, and written a second later (writeDue,
// WindowTotals): the counts of one kind and subject in that second as one row, at the instant
// of the last of them. The connection writes what it holds before it closes, so a restart
// keeps every count; in the service a timer writes them as they come of age on its clock when
// no commit does (HeldCountsWriter), so a crash forgets about the last second of them. Written,
// they end at most that second later, never sooner. A reader's connection sees only what was
// written.
class WindowCounts {
public:
    // At most `most` of `kind` for `subject` within the window; this time counts `amount`
    // (1 for an event, the bytes of an upload).
    struct Cap {
        std::string kind;
        std::string subject;
        int64_t most = 0;
        int64_t amount = 1;
        // An ask refused (by this cap or another) is counted here all the same while the
        // window holds less than twice `most`, and something already: whoever asks past a
        // bound pays for asking, what he makes the table hold stays bounded, and refusals
        // from ever new subjects (fresh devices, made-up numbers) add no rows.
        bool countsRefused = false;
        // What is answered when this cap is the first one past its bound; none: the ask's refusal.
        std::optional<fnd::Error> refusal = std::nullopt;
    };

    explicit WindowCounts(Database& db) : db_(db) {}
    // Also brings a table of an older store (without the windows' ends) up to this one.
    fnd::MaybeError createSchema();

    // When every cap holds with its amount added, counts each and answers nothing; otherwise
    // answers the refusal of the first cap past its bound (`refusal` when it has none of its
    // own) and counts only the caps that count refusals. Caps with an empty
    // subject are skipped. What is older than `windowSeconds` before `now` counts for nothing.
    fnd::MaybeError admit(const std::vector<Cap>& caps, double windowSeconds, double now, const fnd::Error& refusal);
    // Counts each cap's amount without judging it: what is counted after it happened (a wrong
    // password). Prunes as admit does.
    fnd::MaybeError add(const std::vector<Cap>& caps, double windowSeconds, double now);
    // Takes away every count of `kind` for `subject`.
    fnd::MaybeError forget(const std::string& kind, const std::string& subject);
    // Whether every cap would hold, counting nothing.
    fnd::MaybeError check(const std::vector<Cap>& caps, double windowSeconds, double now, const fnd::Error& refusal);
    // What is counted of `kind` for `subject` within the window.
    int64_t total(const std::string& kind, const std::string& subject, double windowSeconds, double now);
    // Writes the held counts that are due (before the open transaction's COMMIT), and takes
    // away twice as many counts whose window has ended.
    fnd::MaybeError writeDue(const WindowTotals::DueRows& due);

private:
    // Whether a count is written when its transaction commits rather than at once.
    bool defers() const;
    fnd::MaybeError insert(const Cap& cap, double windowSeconds, double now);
    // One row of counts, its window ending `windowSeconds` after `at`.
    fnd::MaybeError insertRow(const std::string& kind, const std::string& subject, double at, int64_t amount,
                              double windowSeconds);
    // Takes away at most `most` of the counts whose window ended before `now`, oldest first.
    fnd::MaybeError prune(double now, int64_t most);
    Database& db_;
};

}  // namespace backend
