/*
 * Ties an installation to a secret by storing the secret's SHA-256 digest, not the secret itself.
 * verify() looks in the cache, then in the table, and binds when neither has the id; knownAnswer()
 * asks the cache alone. One mutex guards the cache for both.
 */
#include "platform/backend/service/InstallationSecrets.h"

#include <openssl/crypto.h>

#include "platform/backend/service/Digest.h"

namespace backend {

fnd::MaybeError InstallationSecrets::createSchema() {
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS installation_secrets (installationId TEXT PRIMARY KEY, secretDigest TEXT NOT NULL)");
}

// The length test has to come first, since CRYPTO_memcmp reads given.size() bytes from both sides.
// Its time does not depend on where the digests differ.
bool InstallationSecrets::matches(const std::string& digest, const std::string& given) {
    return digest.size() == given.size() && CRYPTO_memcmp(digest.data(), given.data(), given.size()) == 0;
}

std::optional<bool> InstallationSecrets::knownAnswer(const std::string& installationId, const std::string& secret) const {
    if (installationId.empty() || secret.empty()) return false;
    auto given = sha256Hex(secret);
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(installationId);
    if (it == cache_.end()) return std::nullopt;
    return matches(it->second, given);
}

bool InstallationSecrets::verify(const std::string& installationId, const std::string& secret) {
    if (installationId.empty() || secret.empty()) return false;
    auto given = sha256Hex(secret);
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(installationId);
    if (it == cache_.end()) {
        auto stmt = db_.prepare("SELECT secretDigest FROM installation_secrets WHERE installationId = ?");
        stmt.bind(1, installationId);
        if (stmt.step()) {
            it = cache_.emplace(installationId, stmt.columnText(0)).first;
        } else {
            // The cache takes the digest only after the insert went through. A failed insert
            // answers false and leaves the id uncached, so the next call tries again.
            if (db_.exec("INSERT INTO installation_secrets (installationId, secretDigest) VALUES (?, ?)",
                         {installationId, given}))
                return false;
            cache_[installationId] = given;
            return true;
        }
    }
    return matches(it->second, given);
}

}  // namespace backend
