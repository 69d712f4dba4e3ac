#pragma once

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace servercode::listentries {

using backend::Database;
using backend::RecordStore;

// Lists stored before a client's lists had to hold what the app puts there (a user's followed
// channels, posts and conversations, a post's likes and comments: the list fields of the app's
// schema) lose every other entry, once for a store (the meta key "list_entries_cleaned" says it is done), a batch of
// records at a time; a field that holds no list at all is taken away. A post's counters follow
// its lists again. The records' dates stay: nothing their users wrote changed.
fnd::MaybeError clean(Database& db, RecordStore& store, double now);

}  // namespace servercode::listentries
