/*
 * Turns a login attempt into a list of failure counters and has WindowCounts test them, add to
 * them, or clear one after a right password. Both check and noteFailure take that list from caps,
 * so a login is judged by the same counters its failure would raise. The login_devices table picks
 * the list: a device stored for the account has one counter of its own, any other shares three.
 * The queries here need the tables that createSchema makes, so it has to run first.
 */
#include "platform/backend/service/bounds/LoginGuard.h"

#include <cmath>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

namespace {
// Failures are counted in WindowCounts under this kind.
constexpr const char* kFailures = "login.failures";

// What failures are counted by. A pair is written as a JSON array, so no name or address can
// pass for another pair.
std::string accountSubject(const std::string& account) { return "account:" + account; }
std::string addressSubject(const std::string& address) { return "address:" + address; }
std::string placeSubject(const std::string& account, const std::string& address) {
    return "place:" + Json::array({account, address}).dump();
}
std::string deviceSubject(const std::string& account, const std::string& device) {
    return "device:" + Json::array({account, device}).dump();
}
}  // namespace

// Can run at each start: the tables and the index are made only when absent, and the move of old
// counts ends early once login_failures is gone.
fnd::MaybeError LoginGuard::createSchema() {
    if (auto e = WindowCounts(db_).createSchema()) return e;
    if (auto e = db_.exec(
            "CREATE TABLE IF NOT EXISTS login_devices (userId TEXT NOT NULL, installationId TEXT NOT NULL, "
            "PRIMARY KEY (userId, installationId)) WITHOUT ROWID;"
            "CREATE INDEX IF NOT EXISTS login_devices_installation ON login_devices (installationId);"))
        return e;
    // An older store counted failures in a table of their own: its counts come over, and it goes.
    if (!db_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'login_failures'").step())
        return std::nullopt;
    // Copy and drop commit together. Were the copy kept without the drop, the next start would
    // copy the same rows again and count each failure twice.
    Transaction tx(db_);
    // Each old row becomes one failure that lasts a full window from when it happened: with the
    // default 600 seconds, one at 1000 gets an until of 1600.
    if (auto e = db_.exec("INSERT INTO window_counts (kind, subject, at, amount, until) "
                          "SELECT ?, subject, at, 1, at + ? FROM login_failures",
                          {std::string(kFailures), limits_.windowSeconds}))
        return e;
    if (auto e = db_.exec("DROP TABLE login_failures")) return e;
    return tx.commit();
}

bool LoginGuard::knownDevice(const std::string& account, const std::string& device) {
    if (device.empty()) return false;
    auto stmt = db_.prepare("SELECT 1 FROM login_devices WHERE userId = ? AND installationId = ?");
    stmt.bindAll({account, device});
    return stmt.step();
}

// Searches by device alone, which the primary key cannot serve because it starts with userId; the
// index on installationId is there for this.
bool LoginGuard::deviceHasAccount(const std::string& device) {
    if (device.empty()) return false;
    auto stmt = db_.prepare("SELECT 1 FROM login_devices WHERE installationId = ? LIMIT 1");
    stmt.bind(1, device);
    return stmt.step();
}

std::vector<WindowCounts::Cap> LoginGuard::caps(const std::string& account, const std::string& address,
                                                const std::string& device) {
    // An own device answers for its own failures only: no guesser elsewhere moves them. An
    // unknown address (in process) has no count of its own.
    if (knownDevice(account, device)) return {{kFailures, deviceSubject(account, device), limits_.failuresPerAccountAndAddress}};
    // With the defaults, the tenth failure from one address fills the first counter while the
    // account's total stands at 10 of 100. An empty address still counts in the first one, paired
    // with the account as an empty string.
    return {{kFailures, placeSubject(account, address), limits_.failuresPerAccountAndAddress},
            {kFailures, accountSubject(account), limits_.failuresPerAccount},
            {kFailures, address.empty() ? std::string() : addressSubject(address), limits_.failuresPerAddress}};
}

fnd::MaybeError LoginGuard::check(const std::string& account, const std::string& address, const std::string& device,
                                  double now) {
    // Rounded up, so the wait named is not shorter than the window: 600 seconds gives 10 minutes,
    // 90 seconds gives 2.
    auto minutes = static_cast<int64_t>(std::ceil(limits_.windowSeconds / 60));
    const fnd::Error refusal(errc::kTooManyFailedLogins, kBackendErrorDomain,
                             "too many wrong passwords; try again in " + std::to_string(minutes) + " minutes");
    return WindowCounts(db_).check(caps(account, address, device), limits_.windowSeconds, now, refusal);
}

fnd::MaybeError LoginGuard::noteFailure(const std::string& account, const std::string& address,
                                        const std::string& device, double now) {
    return WindowCounts(db_).add(caps(account, address, device), limits_.windowSeconds, now);
}

fnd::MaybeError LoginGuard::noteSuccess(const std::string& account, const std::string& address,
                                        const std::string& device) {
    // Chosen before rememberDevice runs below. Afterwards a new device would already pass as
    // known, and the failures counted for its address would stay in place.
    const std::string subject =
        knownDevice(account, device) ? deviceSubject(account, device) : placeSubject(account, address);
    if (auto e = WindowCounts(db_).forget(kFailures, subject)) return e;
    return rememberDevice(account, device);
}

fnd::MaybeError LoginGuard::rememberDevice(const std::string& account, const std::string& device) {
    if (device.empty()) return std::nullopt;
    if (auto e = db_.exec("INSERT OR IGNORE INTO login_devices (userId, installationId) VALUES (?, ?)", {account, device}))
        return e;
    // Runs after the insert succeeded, also when the row was already there, so the observer may
    // hear of the same device many times.
    if (deviceRemembered_) deviceRemembered_(device);
    return std::nullopt;
}

// Removes only the devices; the failures counted for the account stay until their window passes. A
// device signing in under this id later starts as an unknown one.
fnd::MaybeError LoginGuard::forgetAccount(const std::string& account) {
    return db_.exec("DELETE FROM login_devices WHERE userId = ?", {account});
}

}  // namespace backend
