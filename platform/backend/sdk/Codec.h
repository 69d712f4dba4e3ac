#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/protocol/SharedRecords.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Value.h"

namespace backend {

class Client;

// Values between the wire's JSON and fnd::Value: records ({"__type":"Object"}) and pointers
// become BackendObjects of their registered class, files BackendFiles, dates Dates.
namespace codec {

// The records an answer holds once (Answer::shared), each decoded once when a place first
// shows it. Every place gets a record of its own made from that one, as if decoded there:
// a record one place shows can be changed or fetched without the others changing.
class SharedDecoder {
public:
    SharedDecoder(std::shared_ptr<const SharedRecords> shared, std::shared_ptr<Client> client);
    // The value of a place holding the marker of record `index`: a record of its own, or
    // null when the marker names none.
    fnd::Value valueOf(size_t index);

private:
    BackendObjectPtr decoded(size_t index);
    std::shared_ptr<const SharedRecords> shared_;
    std::shared_ptr<Client> client_;
    std::vector<BackendObjectPtr> decoded_;  // never handed out; each place gets a copy
    // The record being decoded once: a marker inside it names a record decoded once too.
    std::optional<size_t> decoding_;
};

// `shared`: the answer's shared records, for the places that hold their markers.
fnd::Value decode(const Json& json, const std::shared_ptr<Client>& client, SharedDecoder* shared = nullptr);
BackendObjectPtr decodeRecord(const Json& json, const std::shared_ptr<Client>& client, SharedDecoder* shared = nullptr);
// The same, moving texts out of the JSON instead of copying them.
fnd::Value decode(Json&& json, const std::shared_ptr<Client>& client, SharedDecoder* shared = nullptr);
BackendObjectPtr decodeRecord(Json&& json, const std::shared_ptr<Client>& client, SharedDecoder* shared = nullptr);
Json encode(const fnd::Value& value);
std::optional<fnd::Date> decodeDate(const Json& json);  // seconds, ISO text or {"__type":"Date"}
}  // namespace codec

}  // namespace backend
