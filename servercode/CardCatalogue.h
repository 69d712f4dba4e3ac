#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/Seeder.h"
#include "platform/foundation/Error.h"

namespace backend {
class Service;
}

namespace servercode::cards {

// A catalogue is a non-empty list of card objects, each with the fields devices read
// (cardNo unique and positive, cardSkillCategory 1-4, the texts as strings).
fnd::MaybeError check(const backend::Json& cards);

// The card catalogue of `file` into both catalogue classes (the one shown while in review
// too), replacing what was there; the whole file is checked before anything changes.
backend::Result<backend::Seeder::Imported> import(backend::Service& service, const std::string& file);

}  // namespace servercode::cards
