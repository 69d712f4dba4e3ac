#include "servercode/AppStore.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "servercode/CardCatalogue.h"
#include "servercode/ListEntries.h"
#include "servercode/ListShares.h"
#include "servercode/RecordCounters.h"

namespace servercode {

using backend::Json;

fnd::MaybeError AppStore::createTables(backend::Database& db) const { return listshares::createSchema(db); }

fnd::MaybeError AppStore::bringUpToDate(backend::Database& db, backend::RecordStore& store, double now) const {
    // Counters apart from their lists, lists holding what the app never puts there.
    if (auto e = counters::settleStore(db, store, now)) return e;
    return listentries::clean(db, store, now);
}

fnd::MaybeError AppStore::seed(backend::Service& service, const std::string& seedDir) const {
    const std::string file = fnd::paths::join(seedDir, "cards.json");
    if (!fnd::paths::fileExists(file)) return std::nullopt;
    return cards::import(service, file).error;
}

// Every account carries an empty effects record that others' skills write to; devices make
// their own at start-up, but the welcome account never starts the app (one seeded before it
// had an effects record gets one now).
fnd::MaybeError AppStore::welcomeAccount(backend::Service& service, const std::string& userId) const {
    auto user = service.records().get("_User", userId);
    if (!user) return fnd::Error(backend::errc::kInvalidJson, backend::kBackendErrorDomain, "no account " + userId);
    auto it = user->fields.find("skillProperty");
    if (it != user->fields.end() && it->is_object() && it->contains("objectId")) return std::nullopt;
    backend::Transaction tx(service.db());
    auto effects = service.records().create("TQSkillProperty", Json::object(), service.now());
    if (effects.error) return effects.error;
    Json link{{"skillProperty",
               Json{{"__type", "Pointer"}, {"className", "TQSkillProperty"}, {"objectId", effects.value.objectId}}}};
    if (auto updated = service.records().update("_User", userId, link, service.now()); updated.error)
        return updated.error;
    return tx.commit();
}

}  // namespace servercode
