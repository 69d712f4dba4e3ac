#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/records/RecordStore.h"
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
    Database* parameters;     // the online parameters, for the catalogue devices read the card names from
};

// A client's new record of the class made by `makerId`: its copies set from his records (an
// absent text or a title or headwear no longer valid is left out; an absent number is 0, as
// the app reads it).
void fill(const std::string& className, Json& changes, const std::string& makerId, RecordStore& store,
          const Sources& sources);

// A reply names the user it answers (a comment's `toUser`) by the name every device draws in
// front of it (`toUserName`): the service's copy, as the maker's are, shown as the app shows
// that user in the post's comments: his nickname, or in a shapeshifted post (the post's or the
// comment's own appearance) his card's name and serial, "%@#%@", never the nickname the
// shapeshift hides. A name without a user to name is refused; an absent copy is left out. A
// client's new comment of the class gets it whatever it sent.
fnd::MaybeError fillReplyName(const std::string& className, Json& changes, RecordStore& store, const Sources& sources);

// A client's change of such a record leaves the copies as they were made (a reply's addressee
// and his name too).
void keep(const std::string& className, Json& changes);

}  // namespace servercode::makercopies
