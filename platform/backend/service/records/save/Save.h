#pragma once

#include <optional>
#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/hooks/ServerCode.h"
#include "platform/backend/service/hooks/WriteScope.h"

namespace backend {
class Service;
}

namespace backend::save {

// One "records.save" as it goes through the steps of the pipeline (Steps.h), each reading what
// the steps before it made and adding its own.
struct Save {
    Save(Service& service, const Json& body, const Context& context);
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    Service& service;
    const Json& body;
    const Context& context;
    std::string className;
    std::string objectId;  // empty: a new record
    Json changes = Json::object();
    std::string newPassword;  // an account's, kept apart from its fields until the store
    // An update's record as stored, read without its lists; the store takes it.
    std::optional<StoredRecord> before;
    WriteScope scope;
    // What the class's hooks and the counters see of it.
    SaveEvent event;
    // A client's save: the class's hooks and its counters (none for the operator's).
    const ClassHooks* hooks = nullptr;
    const CountedFields* counters = nullptr;
    StoredRecord saved;
};

}  // namespace backend::save
