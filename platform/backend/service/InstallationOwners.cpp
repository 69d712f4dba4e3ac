/*
 * Strips the owner from stored _Installation records, handing storepass::once the pass and the
 * name it goes by; each matching record goes through the record store's update with a Delete op.
 */
#include "platform/backend/service/InstallationOwners.h"

#include "platform/backend/service/StorePass.h"

namespace backend::installationowners {

fnd::MaybeError clearUnverified(Database& db, RecordStore& store, double now) {
    const Json removal{{"owner", Json{{"__op", "Delete"}}}};
    auto clear = [&](const std::string& id) -> fnd::MaybeError { return store.update("_Installation", id, removal, now).error; };
    return storepass::once(db, "installation_owners_cleared", now, [&] {
        // The CASE keeps json_type away from malformed text, on which SQLite would raise an error.
        return storepass::eachRecord(db, store, "_Installation",
                                     "CASE WHEN json_valid(doc) THEN json_type(doc, '$.owner') END IS NOT NULL", clear);
    });
}

}  // namespace backend::installationowners
