#include "platform/backend/service/InstallationOwners.h"

#include <string>
#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend::installationowners {

namespace {
constexpr const char* kClearedKey = "installation_owners_cleared";
constexpr int64_t kBatch = 500;
}  // namespace

fnd::MaybeError clearUnverified(Database& db, RecordStore& store, double now) {
    {
        auto stmt = db.prepare("SELECT 1 FROM meta WHERE key = ?");
        stmt.bind(1, std::string(kClearedKey));
        if (stmt.step()) return std::nullopt;
    }
    if (store.hasClass("_Installation")) {
        const Json removal{{"owner", Json{{"__op", "Delete"}}}};
        std::string after;
        for (;;) {
            std::vector<std::string> ids;
            {
                auto stmt = db.prepare("SELECT id FROM " + QueryCompiler::table("_Installation") +
                                       " WHERE id > ? AND CASE WHEN json_valid(doc) THEN json_type(doc, '$.owner') END IS NOT NULL"
                                       " ORDER BY id LIMIT ?");
                stmt.bindAll({after, kBatch});
                while (stmt.step()) ids.push_back(stmt.columnText(0));
                if (!stmt.valid() || stmt.failed()) return fnd::Error(errc::kInternal, kBackendErrorDomain, db.lastError());
            }
            if (ids.empty()) break;
            after = ids.back();
            Transaction tx(db);
            if (!tx.began()) return fnd::Error(errc::kInternal, kBackendErrorDomain, db.lastError());
            for (const auto& id : ids)
                if (auto out = store.update("_Installation", id, removal, now); out.error) return out.error;
            if (auto e = tx.commit()) return e;
        }
    }
    return db.exec("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", {std::string(kClearedKey), now});
}

}  // namespace backend::installationowners
