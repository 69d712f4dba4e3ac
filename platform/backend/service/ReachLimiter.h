#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/service/Database.h"

namespace backend {

// How often one kind of thing may reach users over the last minute: from one sender in all,
// from one sender to one target, and to one target from all senders together (0: not counted).
struct ReachRates {
    int64_t perSender = 0;
    int64_t perSenderAndTarget = 0;
    int64_t perTarget = 0;
};

// The one per-target limiter that everything a device makes reach another user passes
// (pushes, chat messages): each reach is counted in the database (so a restart forgets none)
// and one past a rate is refused with 155, before anything is stored. Under the service's
// write lock, inside the caller's transaction; rows older than the window go a few at a time
// with each new one, so the table holds about a minute of traffic.
class ReachLimiter {
public:
    static constexpr double kWindowSeconds = 60;

    explicit ReachLimiter(Database& db) : db_(db) {}
    fnd::MaybeError createSchema();

    // The refusal when one more `kind` from `sender` to `target` at `now` is past a rate;
    // `what` names it in the refusal ("pushes", "messages").
    fnd::MaybeError check(const std::string& kind, const std::string& sender, const std::string& target, double now,
                          const ReachRates& rates, const std::string& what);
    fnd::MaybeError note(const std::string& kind, const std::string& sender, const std::string& target, double now);

private:
    std::optional<int64_t> count(const char* sql, const std::vector<SqlValue>& params);
    Database& db_;
};

}  // namespace backend
