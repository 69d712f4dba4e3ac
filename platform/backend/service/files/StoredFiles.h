#pragma once

#include <optional>
#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"

namespace backend::storedfiles {

// A file value as records keep it: {"__type":"File","id","name","url"}, the name and the url
// those of the file this service stores under `id` (its url made from `baseUrl`); nothing when
// no such file is stored.
std::optional<Json> value(Database& db, const std::string& baseUrl, const std::string& id);

// The id a file value names; empty when it names none.
std::string idOf(const Json& value);

}  // namespace backend::storedfiles
