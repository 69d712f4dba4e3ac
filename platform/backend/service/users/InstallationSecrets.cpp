/*
 * Binds an installation id to the first secret presented with it and checks later secrets against
 * that one. The table keeps only the secret's SHA-256 digest, with an in-memory cache in front;
 * verify() asks standing(), which tries the cache before the table, and calls bind() for an id
 * found in neither.
 */
#include "platform/backend/service/users/InstallationSecrets.h"

#include <openssl/crypto.h>

#include "platform/backend/service/store/Digest.h"

namespace backend {

fnd::MaybeError InstallationSecrets::createSchema() {
    return db_.exec(
        "CREATE TABLE IF NOT EXISTS installation_secrets (installationId TEXT PRIMARY KEY, secretDigest TEXT NOT NULL)");
}

// Sizes are compared first because CRYPTO_memcmp reads the same count from both; its time does not
// depend on where the bytes differ.
bool InstallationSecrets::matches(const std::string& digest, const std::string& given) {
    return digest.size() == given.size() && CRYPTO_memcmp(digest.data(), given.data(), given.size()) == 0;
}

std::optional<bool> InstallationSecrets::knownAnswer(const std::string& installationId, const std::string& secret) const {
    if (installationId.empty() || secret.empty()) return false;
    auto given = sha256Hex(secret);
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(installationId);
    // No value means the cache cannot tell, not that the secret is wrong.
    if (it == cache_.end()) return std::nullopt;
    return matches(it->second, given);
}

InstallationSecrets::Standing InstallationSecrets::standing(const std::string& installationId, const std::string& secret) {
    if (installationId.empty() || secret.empty()) return Standing::kFails;
    auto given = sha256Hex(secret);
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(installationId);
        if (it != cache_.end()) return matches(it->second, given) ? Standing::kHolds : Standing::kFails;
    }
    auto stmt = db_.prepare("SELECT secretDigest FROM installation_secrets WHERE installationId = ?");
    stmt.bind(1, installationId);
    if (!stmt.step()) return Standing::kUnbound;
    std::string digest = stmt.columnText(0);
    const bool holds = matches(digest, given);
    remember(installationId, std::move(digest));
    return holds ? Standing::kHolds : Standing::kFails;
}

void InstallationSecrets::remember(const std::string& installationId, std::string digest) {
    auto store = [this, installationId, digest = std::move(digest)] {
        std::lock_guard lock(cacheMutex_);
        cache_[installationId] = digest;
    };
    // `store` holds its own copies of the strings, so the hook may run it after this call returns.
    // A true result leaves the caching to the hook; with no hook, or on false, it happens here.
    if (!whenCommitted_ || !whenCommitted_(store)) store();
}

fnd::MaybeError InstallationSecrets::bind(const std::string& installationId, const std::string& secret) {
    auto digest = sha256Hex(secret);
    // A plain INSERT: a second bind for the same id breaks the primary key and fails, so the first
    // digest is not replaced.
    if (auto e = db_.exec("INSERT INTO installation_secrets (installationId, secretDigest) VALUES (?, ?)",
                          {installationId, digest}))
        return e;
    remember(installationId, std::move(digest));
    return std::nullopt;
}

bool InstallationSecrets::verify(const std::string& installationId, const std::string& secret) {
    switch (standing(installationId, secret)) {
        case Standing::kHolds: return true;
        case Standing::kUnbound: return !bind(installationId, secret);
        case Standing::kFails: return false;
    }
    return false;
}

}  // namespace backend
