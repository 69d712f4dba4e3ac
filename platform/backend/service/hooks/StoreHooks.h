#pragma once

#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend {

class Service;

// An app's server code for the store as a whole, called as the service opens and seeds.
class StoreHooks {
public:
    virtual ~StoreHooks() = default;
    // Tables of the app's own beside the records, made when the service opens.
    virtual fnd::MaybeError createTables(Database& /*db*/) const { return std::nullopt; }
    // Passes that bring a store written under older rules up to today's (storepass: once for a
    // store), after the service's own.
    virtual fnd::MaybeError bringUpToDate(Database& /*db*/, RecordStore& /*store*/, double /*now*/) const {
        return std::nullopt;
    }
    // The app's seed files in `seedDir`, once for an empty store, before the service's own
    // (parameters, welcome account).
    virtual fnd::MaybeError seed(Service& /*service*/, const std::string& /*seedDir*/) const { return std::nullopt; }
    // The operator's welcome account, just made or found again.
    virtual fnd::MaybeError welcomeAccount(Service& /*service*/, const std::string& /*userId*/) const {
        return std::nullopt;
    }
};

}  // namespace backend
