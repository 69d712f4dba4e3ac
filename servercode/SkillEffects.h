#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/records/RecordStore.h"
#include "servercode/EffectTimes.h"
#include "platform/foundation/Error.h"

namespace servercode::skilleffects {

using backend::Database;
using backend::Json;
using backend::RecordStore;
using backend::StoredRecord;

// What another user may write on a user's effects record ("TQSkillProperty") is what casting a
// card gives:
// - the three effects and their end dates, nothing else;
// - an effect's text is a card's result as the catalogue writes them: a short text (a title, a
//   headwear's or a voice clip's name) without control characters;
// - an end date is a time text no later than now plus the longest effect a card gives (the
//   online parameter "ActiveTimeOfCard1");
// - any of them may be taken away (a clear).
// `now` is the service's clock.
// `db` holds the online parameters.
fnd::MaybeError check(const Json& changes, Database& db, double now, const EffectTimes& times);

// Whether `record` (an effects record) is the one `userId`'s own user record points at.
bool isOwnRecord(RecordStore& store, const StoredRecord& record, const std::string& userId);

}  // namespace servercode::skilleffects
