#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/service/store/Database.h"

namespace backend {

// How often one kind of thing may reach users over the last minute: from one sender in all,
// from one sender to one target, and to one target from the senders he never talked to
// together (0: not counted).
struct ReachRates {
    int64_t perSender = 0;
    int64_t perSenderAndTarget = 0;
    int64_t perTargetFromStrangers = 0;
};

// What a device makes reach other users (pushes, chat messages) passes here before anything is
// stored, counted in WindowCounts over the last minute; past a rate it is refused with 155.
// Each sender draws on his own share: what he sends in all and to each user, his refused
// sends counted against him too. What reaches one user from those he never talked to is
// bounded together, so many fresh accounts cannot flood him; those he talked to (he made or
// wrote in a conversation with them, or pushed to them: a like given back) are never refused
// because strangers are loud, and the welcome account, which every new user writes to, is no
// target of that bound. Under the service's write lock: asked before the caller's own
// transaction, so a refusal stays counted.
class Reaches {
public:
    static constexpr double kWindowSeconds = 60;
    // The users one user is known to have talked to: the oldest are forgotten past it.
    static constexpr int64_t kTalkedToPerUser = 5000;

    explicit Reaches(Database& db) : db_(db) {}
    fnd::MaybeError createSchema();

    // Counts one more `kind` from `sender` to each of `targets` at `now`, or answers the
    // refusal past a rate; `what` names it in the refusal ("pushes", "messages").
    fnd::MaybeError admit(const std::string& kind, const std::string& sender, const std::vector<std::string>& targets,
                          double now, const ReachRates& rates, const std::string& what);
    // `userId` talked to each of `others` at `now`.
    fnd::MaybeError noteTalk(const std::string& userId, const std::vector<std::string>& others, double now);
    bool hasTalkedTo(const std::string& userId, const std::string& otherId);

private:
    std::string welcomeAccount();
    Database& db_;
};

}  // namespace backend
