#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/RecordStore.h"
#include "servercode/EffectTimes.h"

namespace servercode::makercopies {

using backend::Database;
using backend::Json;
using backend::RecordStore;

// A post, a comment and a channel carry copies of their maker as he was when it was made
// (nickname, card, title and headwear then valid, gender, place, avatar url), which every
// device shows without reading the maker. They are the service's: a client's new record gets
// them from the maker's own user and effects records whatever it sent, and they never change
// afterwards.

// Whether the class's records carry such copies.
bool copiesMaker(const std::string& className);

struct Sources {
    Database* files;          // the stored files, for the avatar's url
    std::string filesBaseUrl;
    std::string nowText;      // the effects valid now (EffectTimes)
};

// A client's new record of the class made by `makerId`: its copies set from his records (an
// absent text or a title or headwear no longer valid is left out; an absent number is 0, as
// the app reads it).
void fill(const std::string& className, Json& changes, const std::string& makerId, RecordStore& store,
          const Sources& sources);

// A client's change of such a record leaves the copies as they were made.
void keep(const std::string& className, Json& changes);

}  // namespace servercode::makercopies
