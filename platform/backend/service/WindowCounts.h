#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/service/Database.h"

namespace backend {

// What a subject did lately, counted in the database over a sliding window (so a restart
// forgets nothing): the one shape of the service's limits per account, address, number or
// device. Under the service's write lock; what is counted inside a transaction goes with it
// when that is rolled back.
//
// Each event keeps the running sum of its subject's amounts up to it, so what a subject did in
// the window is two look-ups, however busy it was (a shared address sends thousands of chat
// messages a day); each new event takes two of its kind's expired ones with it, so the table
// shrinks back to the windows' traffic.
class WindowCounts {
public:
    // At most `most` of `kind` for `subject` within the window; this time counts `amount`
    // (1 for an event, the bytes of an upload).
    struct Cap {
        std::string kind;
        std::string subject;
        int64_t most = 0;
        int64_t amount = 1;
    };

    explicit WindowCounts(Database& db) : db_(db) {}
    fnd::MaybeError createSchema();

    // When every cap holds with its amount added, counts each and answers nothing; otherwise
    // answers `refusal` and counts nothing. Caps with an empty subject are skipped. What is
    // older than `windowSeconds` before `now` counts for nothing, and goes. A kind is always
    // counted over the same window.
    fnd::MaybeError admit(const std::vector<Cap>& caps, double windowSeconds, double now, const fnd::Error& refusal);
    // Whether every cap would hold, counting nothing.
    fnd::MaybeError check(const std::vector<Cap>& caps, double windowSeconds, double now, const fnd::Error& refusal);
    // What is counted of `kind` for `subject` within the window.
    int64_t total(const std::string& kind, const std::string& subject, double windowSeconds, double now);

private:
    fnd::MaybeError count(const Cap& cap, double now);
    Database& db_;
};

}  // namespace backend
