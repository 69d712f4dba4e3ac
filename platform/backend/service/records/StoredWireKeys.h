#pragma once

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend::storedwirekeys {

// Documents stored before every write path dropped the wire form's own keys (a sign-up that
// kept "objectId" or "className" among its fields) lose them, once for a store (the meta key
// "wire_keys_cleared" says it is done), in every class, a batch at a time. The record's dates
// stay: nothing the user wrote changed.
fnd::MaybeError clear(Database& db, RecordStore& store, double now);

}  // namespace backend::storedwirekeys
