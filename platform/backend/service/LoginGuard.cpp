/*
 * Slows password guessing by keeping a row for each counted failure and refusing logins once the
 * rows inside the window reach a limit. check() only reads; noteFailure() adds rows, while
 * noteSuccess() deletes those of one subject and links the device to the account. From then on
 * that device is counted under a subject of its own, apart from the place, account and address
 * counters that other logins share.
 */
#include "platform/backend/service/LoginGuard.h"

#include <cmath>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {
// What failures are counted by. A pair is written as a JSON array, so no name or address can
// pass for another pair.
std::string accountSubject(const std::string& account) { return "account:" + account; }
std::string addressSubject(const std::string& address) { return "address:" + address; }
// With an unknown address this gives, for account ann, place:["ann",""], so such logins still
// share one counter per account.
std::string placeSubject(const std::string& account, const std::string& address) {
    return "place:" + Json::array({account, address}).dump();
}
std::string deviceSubject(const std::string& account, const std::string& device) {
    return "device:" + Json::array({account, device}).dump();
}
}  // namespace

fnd::MaybeError LoginGuard::createSchema() {
    // The index on installationId serves deviceHasAccount(): the primary key starts with userId
    // and cannot find a row by installation alone.
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS login_failures (subject TEXT NOT NULL, at REAL NOT NULL);"
        "CREATE INDEX IF NOT EXISTS login_failures_subject ON login_failures (subject, at);"
        "CREATE TABLE IF NOT EXISTS login_devices (userId TEXT NOT NULL, installationId TEXT NOT NULL, "
        "PRIMARY KEY (userId, installationId)) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS login_devices_installation ON login_devices (installationId);");
}

bool LoginGuard::knownDevice(const std::string& account, const std::string& device) {
    // A login that names no device is never a known one, so it falls under the shared counters.
    if (device.empty()) return false;
    auto stmt = db_.prepare("SELECT 1 FROM login_devices WHERE userId = ? AND installationId = ?");
    stmt.bindAll({account, device});
    return stmt.step();
}

bool LoginGuard::deviceHasAccount(const std::string& device) {
    if (device.empty()) return false;
    auto stmt = db_.prepare("SELECT 1 FROM login_devices WHERE installationId = ? LIMIT 1");
    stmt.bind(1, device);
    return stmt.step();
}

int64_t LoginGuard::failures(const std::string& subject, double now) {
    auto stmt = db_.prepare("SELECT count(*) FROM login_failures WHERE subject = ? AND at > ?");
    // Strictly newer than the window's start, matching the delete in noteFailure(): with a window
    // of 600 at time 1000, a failure at 400 no longer counts and one at 401 does.
    stmt.bindAll({subject, now - limits_.windowSeconds});
    return stmt.step() ? stmt.columnInt(0) : 0;
}

// Limits are closed when reached: with failuresPerAccount at 10, nine failures still let a login
// through and the tenth shuts the account to unknown devices. A refusal writes nothing, so it does
// not lengthen itself.
fnd::MaybeError LoginGuard::check(const std::string& account, const std::string& address, const std::string& device,
                                  double now) {
    bool refused = false;
    if (knownDevice(account, device)) {
        // An own device answers for its own failures only: no guesser elsewhere moves them.
        refused = failures(deviceSubject(account, device), now) >= limits_.failuresPerAccountAndAddress;
    } else {
        // The address is left out when unknown, or all clients without one would use up a single
        // counter together.
        refused = failures(placeSubject(account, address), now) >= limits_.failuresPerAccountAndAddress ||
                  failures(accountSubject(account), now) >= limits_.failuresPerAccount ||
                  (!address.empty() && failures(addressSubject(address), now) >= limits_.failuresPerAddress);
    }
    if (!refused) return std::nullopt;
    // Rounded up, so 90 seconds reads as 2 minutes. It names the whole window, the longest wait if
    // no further failures come; older ones may drop out sooner.
    auto minutes = static_cast<int64_t>(std::ceil(limits_.windowSeconds / 60));
    return fnd::Error(errc::kTooManyFailedLogins, kBackendErrorDomain,
                      "too many wrong passwords; try again in " + std::to_string(minutes) + " minutes");
}

fnd::MaybeError LoginGuard::count(const std::string& subject, double now) {
    return db_.exec("INSERT INTO login_failures (subject, at) VALUES (?, ?)", {subject, now});
}

fnd::MaybeError LoginGuard::noteFailure(const std::string& account, const std::string& address,
                                        const std::string& device, double now) {
    // Failures older than the window count for nothing: they go as new ones come.
    if (auto e = db_.exec("DELETE FROM login_failures WHERE at <= ?", {now - limits_.windowSeconds})) return e;
    // The subjects written here must be those check() reads for the same kind of device, or
    // failures would go unseen. An unknown device writes three rows, or two when the address is
    // empty.
    if (knownDevice(account, device)) return count(deviceSubject(account, device), now);
    if (auto e = count(placeSubject(account, address), now)) return e;
    if (auto e = count(accountSubject(account), now)) return e;
    if (address.empty()) return std::nullopt;
    return count(addressSubject(address), now);
}

fnd::MaybeError LoginGuard::noteSuccess(const std::string& account, const std::string& address,
                                        const std::string& device) {
    // Chosen before rememberDevice() links the device; afterwards it would count as known, and the
    // place failures would stay. The account and address rows are kept, so one right password does
    // not reset those shared counters.
    const std::string subject =
        knownDevice(account, device) ? deviceSubject(account, device) : placeSubject(account, address);
    if (auto e = db_.exec("DELETE FROM login_failures WHERE subject = ?", {subject})) return e;
    return rememberDevice(account, device);
}

fnd::MaybeError LoginGuard::rememberDevice(const std::string& account, const std::string& device) {
    if (device.empty()) return std::nullopt;
    if (auto e = db_.exec("INSERT OR IGNORE INTO login_devices (userId, installationId) VALUES (?, ?)", {account, device}))
        return e;
    // Called for a device already linked as well, since INSERT OR IGNORE reports no error on a
    // duplicate.
    if (deviceRemembered_) deviceRemembered_(device);
    return std::nullopt;
}

// Only the device links go; failures stay until they age out. The account's devices are unknown
// again and meet the shared counters.
fnd::MaybeError LoginGuard::forgetAccount(const std::string& account) {
    return db_.exec("DELETE FROM login_devices WHERE userId = ?", {account});
}

}  // namespace backend
