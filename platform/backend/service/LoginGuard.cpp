#include "platform/backend/service/LoginGuard.h"

#include <cmath>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {
std::string accountSubject(const std::string& account) { return "account:" + account; }
std::string addressSubject(const std::string& address) { return "address:" + address; }
}  // namespace

fnd::MaybeError LoginGuard::createSchema() {
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS login_failures (subject TEXT NOT NULL, at REAL NOT NULL);"
        "CREATE INDEX IF NOT EXISTS login_failures_subject ON login_failures (subject, at);");
}

int64_t LoginGuard::failures(const std::string& subject, double now) {
    auto stmt = db_.prepare("SELECT count(*) FROM login_failures WHERE subject = ? AND at > ?");
    stmt.bindAll({subject, now - limits_.windowSeconds});
    return stmt.step() ? stmt.columnInt(0) : 0;
}

fnd::MaybeError LoginGuard::check(const std::string& account, const std::string& address, double now) {
    bool refused = failures(accountSubject(account), now) >= limits_.failuresPerAccount ||
                   (!address.empty() && failures(addressSubject(address), now) >= limits_.failuresPerAddress);
    if (!refused) return std::nullopt;
    auto minutes = static_cast<int64_t>(std::ceil(limits_.windowSeconds / 60));
    return fnd::Error(errc::kTooManyFailedLogins, kBackendErrorDomain,
                      "too many wrong passwords; try again in " + std::to_string(minutes) + " minutes");
}

fnd::MaybeError LoginGuard::noteFailure(const std::string& account, const std::string& address, double now) {
    // Failures older than the window count for nothing: they go as new ones come.
    if (auto e = db_.exec("DELETE FROM login_failures WHERE at <= ?", {now - limits_.windowSeconds})) return e;
    if (auto e = db_.exec("INSERT INTO login_failures (subject, at) VALUES (?, ?)", {accountSubject(account), now})) return e;
    if (address.empty()) return std::nullopt;
    return db_.exec("INSERT INTO login_failures (subject, at) VALUES (?, ?)", {addressSubject(address), now});
}

fnd::MaybeError LoginGuard::noteSuccess(const std::string& account) {
    return db_.exec("DELETE FROM login_failures WHERE subject = ?", {accountSubject(account)});
}

}  // namespace backend
