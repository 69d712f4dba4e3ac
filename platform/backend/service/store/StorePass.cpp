/*
 * Runs a pass over stored records once per store, guarded by a key in the meta table. eachRecord()
 * pages through a class by id, reading each page in full before its transaction begins.
 */
#include "platform/backend/service/store/StorePass.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend::storepass {

namespace {
constexpr int64_t kBatch = 500;

fnd::Error storeError(Database& db) { return fnd::Error(errc::kInternal, kBackendErrorDomain, db.lastError()); }
}  // namespace

fnd::MaybeError once(Database& db, const char* doneKey, double now, const std::function<fnd::MaybeError()>& pass) {
    {
        auto stmt = db.prepare("SELECT 1 FROM meta WHERE key = ?");
        stmt.bind(1, std::string(doneKey));
        if (stmt.step()) return std::nullopt;
    }
    // The key is written after the pass, so a stop between the two can run the pass again; it must
    // bear repeating.
    if (auto e = pass()) return e;
    return db.exec("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", {std::string(doneKey), now});
}

fnd::MaybeError eachRecord(Database& db, RecordStore& store, const std::string& className, const std::string& filter,
                           const std::function<fnd::MaybeError(const std::string& id)>& each) {
    if (!store.hasClass(className)) return std::nullopt;
    // Resuming after the last id, not at an offset, skips nothing when `each` makes a record stop
    // matching. The parentheses keep an OR in `filter` within the id bound. 1200 matches come as
    // 500, 500 and 200, then an empty batch ends the loop.
    const std::string sql = "SELECT id FROM " + QueryCompiler::table(className) + " WHERE id > ?" +
                            (filter.empty() ? "" : " AND (" + filter + ")") + " ORDER BY id LIMIT ?";
    std::string after;
    for (;;) {
        std::vector<std::string> ids;
        {
            auto stmt = db.prepare(sql);
            stmt.bindAll({after, kBatch});
            while (stmt.step()) ids.push_back(stmt.columnText(0));
            if (!stmt.valid() || stmt.failed()) return storeError(db);
        }
        if (ids.empty()) return std::nullopt;
        after = ids.back();
        Transaction tx(db);
        if (!tx.began()) return storeError(db);
        for (const auto& id : ids)
            if (auto e = each(id)) return e;
        if (auto e = tx.commit()) return e;
    }
}

}  // namespace backend::storepass
