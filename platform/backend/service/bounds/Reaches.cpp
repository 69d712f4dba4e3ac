/*
 * Turns one send into a list of caps and has WindowCounts judge the list as a whole, so one passed
 * cap refuses the send to all targets. The talked_to rows that noteTalk writes decide which
 * targets also get the strangers' cap. The counts themselves are kept by WindowCounts, whose table
 * createSchema here does not make, so it must exist before admit is called.
 */
#include "platform/backend/service/bounds/Reaches.h"

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

namespace {
fnd::Error tooMany(const std::string& text) { return fnd::Error(errc::kTooManyPushes, kBackendErrorDomain, text); }

// A pair is written as a JSON array, so no id can pass for another pair.
std::string pairSubject(const std::string& sender, const std::string& target) {
    return Json::array({sender, target}).dump();
}
}  // namespace

fnd::MaybeError Reaches::createSchema() {
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS talked_to (userId TEXT NOT NULL, otherId TEXT NOT NULL, at REAL NOT NULL, "
        "PRIMARY KEY (userId, otherId)) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS talked_to_at ON talked_to (userId, at);"
        // The limiter's own table of before: its counts were a minute's, and go.
        "DROP TABLE IF EXISTS reaches;");
}

std::string Reaches::welcomeAccount() {
    auto stmt = db_.prepare("SELECT value FROM meta WHERE key = 'welcome_account'");
    return stmt.step() ? stmt.columnText(0) : std::string();
}

bool Reaches::hasTalkedTo(const std::string& userId, const std::string& otherId) {
    auto stmt = db_.prepare("SELECT 1 FROM talked_to WHERE userId = ? AND otherId = ?");
    stmt.bindAll({userId, otherId});
    return stmt.step();
}

// One call weighs 1 on the sender's cap however many targets it names. Caps are listed sender
// first, then target by target, and the first one passed gives the refusal its text.
fnd::MaybeError Reaches::admit(const std::string& kind, const std::string& sender,
                               const std::vector<std::string>& targets, double now, const ReachRates& rates,
                               const std::string& what) {
    const std::string perMinute = " a minute";
    std::vector<WindowCounts::Cap> caps;
    if (rates.perSender > 0)
        caps.push_back({kind + ".sender", sender, rates.perSender, 1, true,
                        tooMany("too many " + what + ": at most " + std::to_string(rates.perSender) + perMinute)});
    std::optional<std::string> welcome;
    for (const auto& target : targets) {
        if (rates.perSenderAndTarget > 0)
            caps.push_back({kind + ".pair", pairSubject(sender, target), rates.perSenderAndTarget, 1, true,
                            tooMany("too many " + what + " to this user: at most " +
                                    std::to_string(rates.perSenderAndTarget) + perMinute)});
        // Asked from the target's side: he must have talked to the sender, the sender having
        // written to him is not enough. The pair cap above stays in place either way.
        if (rates.perTargetFromStrangers <= 0 || hasTalkedTo(target, sender)) continue;
        if (!welcome) welcome = welcomeAccount();
        if (target == *welcome) continue;
        // Refused sends are not counted here (false), or one loud stranger could keep the shared
        // bound full for the others.
        caps.push_back({kind + ".target", target, rates.perTargetFromStrangers, 1, false,
                        tooMany("this user has been sent too many " + what + ": at most " +
                                std::to_string(rates.perTargetFromStrangers) + perMinute +
                                " from those he has not talked to")});
    }
    return WindowCounts(db_).admit(caps, kWindowSeconds, now, tooMany("too many " + what));
}

fnd::MaybeError Reaches::noteTalk(const std::string& userId, const std::vector<std::string>& others, double now) {
    for (const auto& other : others) {
        if (other == userId) continue;
        // A pair already known keeps its first time, so the trim below goes by when the two first
        // talked, not last.
        if (auto e = db_.exec("INSERT OR IGNORE INTO talked_to (userId, otherId, at) VALUES (?, ?, ?)", {userId, other, now}))
            return e;
        // Without a new row there is nothing to trim. With 5001 rows the OFFSET skips the newest
        // 5000, and the one left is deleted.
        if (db_.changes() == 0) continue;
        // Someone new: the oldest past the bound are forgotten.
        if (auto e = db_.exec(
                "DELETE FROM talked_to WHERE userId = ? AND otherId IN (SELECT otherId FROM talked_to WHERE userId = ? "
                "ORDER BY at DESC LIMIT -1 OFFSET ?)",
                {userId, userId, kTalkedToPerUser}))
            return e;
    }
    return std::nullopt;
}

}  // namespace backend
