#pragma once

#include "platform/backend/service/Handler.h"

namespace backend {

class Service;

// "records.save" / "fetch" / "find" / "count" / "delete". A save goes through the steps of one
// pipeline (save/Steps.h): canonical form, field schema, access rules, the class's own hooks,
// counters, store, after commit.
class RecordsHandler : public Handler {
public:
    explicit RecordsHandler(Service& service);
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;
    // "fetch", "find" and "count".
    bool onlyReads(const std::string& operation) const override;
    Answer read(const std::string& operation, const Json& body, const Context& context, RecordStore& store) override;

private:
    Answer save(const Json& body, const Context& context);
    Answer fetch(const Json& body, const Context& context, RecordStore& store);
    Answer find(const Json& body, const Context& context, bool count, RecordStore& store);
    Answer remove(const Json& body, const Context& context);
    Service& service_;
};

}  // namespace backend
