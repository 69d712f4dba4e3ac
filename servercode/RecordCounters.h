#pragma once

#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/foundation/Error.h"

namespace servercode::counters {

using backend::Database;
using backend::Json;
using backend::RecordStore;
using backend::StoredRecord;

// What is counted on the app's records is what their lists hold, whoever writes: a post's
// "likeNum" is the number of entries in its "likes", "commentNum" in its "comments", "hotNum"
// the two together; a channel's "channelContentSum" is the number of posts whose "channel"
// points at it. A client's save is counted again in its own transaction, so an increment that
// comes without its list change, or a value a creator sets, leaves nothing behind; the answer
// carries the counted values. The operator's own writes are not counted again. Nothing a save
// counts grows with what is counted: a post's lists keep their lengths beside them, and a
// channel's count moves by one for each post that joins or leaves it (only the once-per-store
// pass counts a channel's posts).

// Whether a client's saves of the class are counted again.
bool isCounted(const std::string& className);

// A client's changes before they are made: a new record starts with its counters at 0 (its
// lists start empty) and a channel's count is the service's own. A comment added twice is held
// once: a retry sends again what an earlier save may have attached.
void prepare(const std::string& className, Json& changes, bool creating);

// The channel an activity's fields point at; empty when none.
std::string channelOf(const Json& fields);

// After a client's save of `saved`, within its transaction: a post's counters set to what its
// lists hold (written again only when they differ), and the channel it left (`channelBefore`,
// empty for a new one) stepped down by one, the one it joined up by one.
fnd::MaybeError settle(RecordStore& store, StoredRecord& saved, const std::string& channelBefore, double now);

// After a client deleted `record` (as it was stored), within the same transaction: a post's
// channel stepped down by one.
fnd::MaybeError removed(RecordStore& store, const StoredRecord& record, double now);

// Once for a store: every post and channel whose counters disagree with what they count made
// consistent, a batch at a time (the meta key "counters_settled" says it is done).
fnd::MaybeError settleStore(Database& db, RecordStore& store, double now);

}  // namespace servercode::counters
