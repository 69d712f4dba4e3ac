#pragma once

#include <memory>
#include <optional>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Value.h"

namespace backend {

class Client;

// Values between the wire's JSON and fnd::Value: records ({"__type":"Object"}) and pointers
// become BackendObjects of their registered class, files BackendFiles, dates Dates.
namespace codec {
fnd::Value decode(const Json& json, const std::shared_ptr<Client>& client);
BackendObjectPtr decodeRecord(const Json& json, const std::shared_ptr<Client>& client);
// The same, moving texts out of the JSON instead of copying them.
fnd::Value decode(Json&& json, const std::shared_ptr<Client>& client);
BackendObjectPtr decodeRecord(Json&& json, const std::shared_ptr<Client>& client);
Json encode(const fnd::Value& value);
std::optional<fnd::Date> decodeDate(const Json& json);  // seconds, ISO text or {"__type":"Date"}
}  // namespace codec

}  // namespace backend
