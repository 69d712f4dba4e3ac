#include "servercode/ListShares.h"

#include <algorithm>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"

namespace servercode::listshares {

namespace errc = backend::errc;
namespace fieldops = backend::fieldops;
using backend::kBackendErrorDomain;

namespace {

constexpr const char* kField = "comments";

bool isPost(const StoredRecord& record) { return fieldops::sameClass(record.className, "TQActivity"); }

// The length of the post's comments as a record read without its lists holds it: [n], [] or
// anything that is not a list (none).
int64_t entries(const StoredRecord& record) {
    auto it = record.fields.find(kField);
    if (it == record.fields.end() || !it->is_array() || it->empty()) return 0;
    if (!record.listsAside) return int64_t(it->size());
    return (*it)[0].is_number_integer() ? (*it)[0].get<int64_t>() : 0;
}

}  // namespace

fnd::MaybeError createSchema(Database& db) {
    return db.exec(
        "CREATE TABLE IF NOT EXISTS list_shares (id TEXT NOT NULL, field TEXT NOT NULL, userId TEXT NOT NULL, "
        "n INTEGER NOT NULL, PRIMARY KEY (id, field, userId)) WITHOUT ROWID");
}

int64_t entriesBefore(const StoredRecord& before) { return isPost(before) ? entries(before) : -1; }

fnd::MaybeError settle(Database& db, const StoredRecord& saved, const std::string& userId, int64_t before, int64_t cap) {
    // Nothing to keep for anything but a client's save of a post.
    if (before < 0 || userId.empty()) return std::nullopt;
    const int64_t moved = entries(saved) - before;
    if (moved == 0) return std::nullopt;
    int64_t held = 0;
    {
        auto stmt = db.prepare("SELECT n FROM list_shares WHERE id = ? AND field = ? AND userId = ?");
        stmt.bindAll({saved.objectId, std::string(kField), userId});
        if (stmt.step()) held = stmt.columnInt(0);
        if (stmt.failed() || !stmt.valid()) return fnd::Error(errc::kInternal, kBackendErrorDomain, db.lastError());
    }
    // Entries attached before shares were kept are nobody's: taking them off never goes below none.
    const int64_t now = std::max<int64_t>(0, held + moved);
    if (moved > 0 && now > cap)
        return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain,
                          "one user attaches at most " + std::to_string(cap) + " comments to a post");
    if (now == 0)
        return db.exec("DELETE FROM list_shares WHERE id = ? AND field = ? AND userId = ?",
                       {saved.objectId, std::string(kField), userId});
    return db.exec(
        "INSERT INTO list_shares (id, field, userId, n) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (id, field, userId) DO UPDATE SET n = excluded.n",
        {saved.objectId, std::string(kField), userId, now});
}

fnd::MaybeError forget(Database& db, const StoredRecord& removed) {
    if (!isPost(removed)) return std::nullopt;
    return db.exec("DELETE FROM list_shares WHERE id = ?", {removed.objectId});
}

}  // namespace servercode::listshares
