#include "platform/backend/service/SignUpGuard.h"

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

fnd::MaybeError SignUpGuard::createSchema() {
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS sign_ups (address TEXT NOT NULL, at REAL NOT NULL);"
        "CREATE INDEX IF NOT EXISTS sign_ups_address ON sign_ups (address, at);");
}

fnd::MaybeError SignUpGuard::admit(const std::string& address, double now) {
    if (address.empty()) return std::nullopt;
    const double since = now - limits_.windowSeconds;
    // Sign-ups older than the window count for nothing: they go as new ones come.
    if (auto e = db_.exec("DELETE FROM sign_ups WHERE at <= ?", {since})) return e;
    auto stmt = db_.prepare("SELECT count(*) FROM sign_ups WHERE address = ? AND at > ?");
    stmt.bindAll({address, since});
    // A count the store could not make lets nothing through.
    if (!stmt.step()) return fnd::Error(errc::kInternal, kBackendErrorDomain, "the accounts made could not be counted");
    if (stmt.columnInt(0) >= limits_.perAddress)
        return fnd::Error(errc::kTooManySignUps, kBackendErrorDomain,
                          "too many accounts made from this address; try again later");
    return db_.exec("INSERT INTO sign_ups (address, at) VALUES (?, ?)", {address, now});
}

}  // namespace backend
