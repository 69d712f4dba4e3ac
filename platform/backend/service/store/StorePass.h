#pragma once

#include <functional>
#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend::storepass {

// A pass that brings a store written under older rules up to today's, run once for a store:
// `pass` runs unless the meta key `doneKey` says it ran, and the key is written once it ends
// without an error (a pass that fails runs again at the next open).
fnd::MaybeError once(Database& db, const char* doneKey, double now, const std::function<fnd::MaybeError()>& pass);

// Every record of the class whose stored document `filter` admits (an SQL condition on the
// table's `doc`; empty: every record), `each` called with its id, a batch of ids at a time and
// each batch in its own transaction, so the memory a pass takes does not grow with the store.
// Nothing when the store has no such class.
fnd::MaybeError eachRecord(Database& db, RecordStore& store, const std::string& className, const std::string& filter,
                           const std::function<fnd::MaybeError(const std::string& id)>& each);

}  // namespace backend::storepass
