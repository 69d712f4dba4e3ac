#include "platform/backend/service/InstallationOwners.h"

#include "platform/backend/service/StorePass.h"

namespace backend::installationowners {

fnd::MaybeError clearUnverified(Database& db, RecordStore& store, double now) {
    return storepass::once(db, "installation_owners_cleared", now, [&]() -> fnd::MaybeError {
        const Json removal{{"owner", Json{{"__op", "Delete"}}}};
        return storepass::eachRecord(db, store, "_Installation",
                                     "CASE WHEN json_valid(doc) THEN json_type(doc, '$.owner') END IS NOT NULL",
                                     [&](const std::string& id) -> fnd::MaybeError {
                                         if (auto out = store.update("_Installation", id, removal, now); out.error) return out.error;
                                         return std::nullopt;
                                     });
    });
}

}  // namespace backend::installationowners
