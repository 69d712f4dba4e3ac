#include "platform/backend/service/users/InstallationOwners.h"

#include "platform/backend/service/store/StorePass.h"

namespace backend::installationowners {

fnd::MaybeError clearUnverified(Database& db, RecordStore& store, double now) {
    // A store opened without such a field is left for a service that has one.
    const std::string& key = store.schema().installationOwner();
    if (key.empty()) return std::nullopt;
    const Json removal{{key, Json{{"__op", "Delete"}}}};
    auto clear = [&](const std::string& id) -> fnd::MaybeError { return store.update("_Installation", id, removal, now).error; };
    return storepass::once(db, "installation_owners_cleared", now, [&] {
        // The key is a checked field name (fieldops::validKey): no quote can end the path's text.
        return storepass::eachRecord(db, store, "_Installation",
                                     "CASE WHEN json_valid(doc) THEN json_type(doc, '$." + key + "') END IS NOT NULL",
                                     clear);
    });
}

}  // namespace backend::installationowners
