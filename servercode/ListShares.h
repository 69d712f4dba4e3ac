#pragma once

#include <cstdint>
#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace servercode::listshares {

using backend::Database;
using backend::StoredRecord;

// One user's share of a post's comments: the entries he attached to one post's "comments" are
// bounded ("backend_max_comments_per_user_per_post", far above what a person writes), so no
// single account fills a post's list up to its own bound and shuts everyone else out. Every
// comment a client attaches or takes off is his own (RecordOwnership), so what a save moves the
// list by is the saver's share; each share is kept in "list_shares" (post, field, user, n) and
// moved in the save's transaction, never counted from the list. A like is one entry per user
// already.

fnd::MaybeError createSchema(Database& db);

// A client's save starts from the post as stored before it (its lists as their placeholders):
// the length of its comments then; -1 for anything but a post.
int64_t entriesBefore(const StoredRecord& before);

// `userId`'s share moved by what his save made of the post's comments (`before` their length
// before it, as entriesBefore read it), refused past `cap`.
fnd::MaybeError settle(Database& db, const StoredRecord& saved, const std::string& userId, int64_t before, int64_t cap);

// The shares of a deleted post go with it.
fnd::MaybeError forget(Database& db, const StoredRecord& removed);

}  // namespace servercode::listshares
