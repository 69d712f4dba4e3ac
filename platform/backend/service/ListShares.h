#pragma once

#include <cstdint>
#include <string>

#include "platform/backend/service/Database.h"
#include "platform/backend/service/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend::listshares {

// One user's share of a post's comments: the entries he attached to one post's "comments" are
// bounded ("backend_max_comments_per_user_per_post", far above what a person writes), so no
// single account fills a post's list up to its own bound and shuts everyone else out. Every
// comment a client attaches or takes off is his own (RecordOwnership), so what a save moves the
// list by is the saver's share; each share is kept in "list_shares" (post, field, user, n) and
// moved in the save's transaction, never counted from the list. A like is one entry per user
// already.

fnd::MaybeError createSchema(Database& db);

// Taken from the post as stored before a client's save (its lists as their placeholders); moved
// by what the save made of it, refused past `cap`.
class Share {
public:
    // Nothing to keep for anything but a client's save of a post.
    Share(const StoredRecord& before, const std::string& userId);
    fnd::MaybeError settle(Database& db, const StoredRecord& saved, int64_t cap) const;

private:
    std::string userId_;
    int64_t comments_ = -1;  // before; -1 when not a post's
};

// The shares of a deleted post go with it.
fnd::MaybeError forget(Database& db, const StoredRecord& removed);

}  // namespace backend::listshares
