#pragma once

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend::installationowners {

// An installation's owner field (the schema's installationOwner) once named whatever user its
// device chose, so the owner of one stored before it had to be the user signed in on it proves
// nothing: it is removed, once for a store (the meta key "installation_owners_cleared" says it
// is done), a batch at a time. The app names its user again once it has read its installation
// back after a sign-in.
fnd::MaybeError clearUnverified(Database& db, RecordStore& store, double now);

}  // namespace backend::installationowners
