#pragma once

#include <string>

#include "platform/backend/service/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend::ownership {

// Records of the app's posts, comments and channels belong to the user their owner field
// names ("creator", "commentCreator"). Their maker changes them freely; every other signed-in
// user only takes part in them: a like, a comment, a post into a channel. A record whose owner
// field names no user (the app makes none) is open to every signed-in user.

// The owner field of a class whose records belong to their maker; nullptr for other classes.
const char* ownerField(const std::string& className);
// The user a record belongs to; empty when it names nobody.
std::string ownerOf(const StoredRecord& record);

// The owner field among the maker's changes, when it names a user, names the maker: nobody
// makes a record in another user's name or hands his own over. It takes no operations.
fnd::MaybeError checkOwnerField(const std::string& className, const Json& changes, const std::string& userId);

// What another user may change on a record he does not own: the shared counters by one step
// up or down, his own pointer into "likes", a comment he wrote on this activity into
// "comments". Everything else is refused.
fnd::MaybeError checkSharedChanges(const StoredRecord& record, const Json& changes, const std::string& userId,
                                   RecordStore& store);

}  // namespace backend::ownership
