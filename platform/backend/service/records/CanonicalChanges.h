#pragma once

#include <string_view>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/records/RecordStore.h"

namespace backend::canonical {

// The keys of a record's wire form that are the service's own (StoredRecord::toWire): no
// document carries them.
bool isReservedKey(std::string_view key);

// A client's fields (a save's changes, a sign-up's fields) brought to the one form the rules
// judge and the store keeps, before anything else looks at them:
// - the reserved keys are dropped, any other key must be a valid one;
// - a pointer ({"__type":"Pointer"|"Object"}) names its class and id as texts and becomes
//   {"__type":"Pointer","className","objectId"}; its class is a valid name and not another
//   letter case of a stored class (refused, never matched case-blind);
// - an operation is one of Increment (a number), Add, AddUnique, Remove (a list of values),
//   Delete, or a Batch of those, one level deep as devices send it (a Batch inside a Batch is
//   refused); what else it carries is dropped.
// A client's file value ({"__type":"File"}), wherever it is, names a file this service stores
// by its "id", and is written as the service's own value of that file (name and url): a record
// never sends devices to a url a client chose. (The kinds of the fields that hold references
// are judged next, by the class's schema: fieldschema.)
// A body that is not an object holds no changes.
struct Writer {
    bool byOperator = false;
    // Where a client's file values are looked up (nothing: a file value is refused).
    Database* files = nullptr;
    std::string filesBaseUrl;
};
Result<Json> changes(const Json& given, RecordStore& store, const Writer& writer);
// A new account's fields (a sign-up): a client's; an account's picture is set after it is made.
Result<Json> changes(const Json& given, RecordStore& store);

}  // namespace backend::canonical
