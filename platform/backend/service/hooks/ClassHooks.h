#pragma once

#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/hooks/WriteScope.h"
#include "platform/foundation/Error.h"

namespace backend {

// An app's server code for one class, called by the service's records pipeline. A client's
// save and deletion pass the hooks; the operator's pass none but afterDelete: what the app keeps
// beside a record goes with it whoever deletes it. An error refuses the request, and whatever
// the request wrote is taken back.
class ClassHooks {
public:
    virtual ~ClassHooks() = default;
    // After the access rules, before the counters and the store: judges the changes and may
    // change them (values that are the service's to set).
    virtual fnd::MaybeError beforeSave(SaveEvent& /*save*/) const { return std::nullopt; }
    // After the store wrote the record and before the counters settle, in the save's transaction.
    virtual fnd::MaybeError afterSave(SaveEvent& /*save*/, const StoredRecord& /*saved*/) const { return std::nullopt; }
    // After the access rules, before the record is deleted.
    virtual fnd::MaybeError beforeDelete(const DeleteEvent& /*deleted*/) const { return std::nullopt; }
    // After the record was deleted, in the deletion's transaction.
    virtual fnd::MaybeError afterDelete(const DeleteEvent& /*deleted*/) const { return std::nullopt; }
    // A client's query of the class, after the access rules: may narrow its conditions or refuse it.
    virtual fnd::MaybeError onFind(QuerySpec& /*query*/, const Context& /*context*/) const { return std::nullopt; }
};

}  // namespace backend
