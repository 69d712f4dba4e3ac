#pragma once

#include <string>

#include "platform/backend/service/Context.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/bounds/ServiceLimits.h"

namespace backend {

// What an app's server code is given on a write: the store and its database under the write
// lock, inside the write's transaction; who writes; the service's clock, its files' base URL
// and its limits.
struct WriteScope {
    RecordStore& records;
    Database& db;
    const Context& context;
    double now = 0;
    const std::string& filesBaseUrl;
    const ServiceLimits& limits;
};

// A save of a record of a class, once the access rules let it through.
struct SaveEvent {
    const std::string& className;
    // In their canonical form; the hooks before the store may change them.
    Json& changes;
    // An update's record as stored, its lists kept aside as their placeholders; nullptr for a
    // new record. Only until the store takes it: what is needed after the save is kept in `kept`.
    const StoredRecord* before = nullptr;
    WriteScope& scope;
    // What a hook or the counters keep of the record before for after the save.
    Json kept = Json::object();
};

// A deletion of a stored record (as it was stored, without its lists).
struct DeleteEvent {
    const StoredRecord& record;
    WriteScope& scope;
};

}  // namespace backend
