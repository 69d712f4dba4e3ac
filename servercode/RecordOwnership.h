#pragma once

#include <string>

#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace servercode::ownership {

using backend::Json;
using backend::RecordStore;
using backend::StoredRecord;

// Records of the app's posts, comments and channels belong to the user their owner field
// names ("creator", "commentCreator"). Each is made by its maker, in his name; he changes it
// freely but for what is counted: the likes and comments of a post change for him as for
// every other signed-in user, who only takes part in it: his own like, a comment he wrote on
// this post, a post into a channel. A record whose owner field names no user (stored before
// every record had to) is open to nobody but the operator.

// The owner field of a class whose records belong to their maker; nullptr for other classes.
const char* ownerField(const std::string& className);
// The user a record belongs to; empty when it names nobody.
std::string ownerOf(const StoredRecord& record);
// A new record names its maker in its owner field, and a post starts with empty lists of likes
// and comments (absent or []): whatever is counted is added afterwards, one user at a time.
fnd::MaybeError checkNewRecord(const std::string& className, const Json& changes, const std::string& userId);

// The maker's changes: the owner field, when named, names him again (no operation, no handing
// over); the lists change only as checkSharedChanges lets them; anything else goes.
fnd::MaybeError checkOwnerChanges(const StoredRecord& record, const Json& changes, const std::string& userId,
                                  RecordStore& store);

// A client's changes of such a record: his own (checkOwnerChanges) or another's (checkSharedChanges);
// one whose owner field names nobody is refused.
fnd::MaybeError checkUpdate(const StoredRecord& record, const Json& changes, const std::string& userId, RecordStore& store);

// A client's deletion: only the record's maker deletes it.
fnd::MaybeError checkDelete(const StoredRecord& record, const std::string& userId);

// What another user may change on a record he does not own: the counted fields by increments
// (the service counts them again, RecordCounters), his own pointer into "likes", comments he
// wrote on this activity into "comments". Everything else is refused.
fnd::MaybeError checkSharedChanges(const StoredRecord& record, const Json& changes, const std::string& userId,
                                   RecordStore& store);

}  // namespace servercode::ownership
