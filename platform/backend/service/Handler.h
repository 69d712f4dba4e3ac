#pragma once

#include <optional>
#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/Context.h"

namespace backend {

class RecordStore;

// One area of the service ("records", "users", "files", "push", "params", "functions"; the
// messaging area joins the same way). A request kind is "<area>.<operation>".
class Handler {
public:
    virtual ~Handler() = default;
    virtual Answer handle(const std::string& operation, const Json& body, const Context& context) = 0;

    // Operations that only read records and touch no other state of the service: they may be
    // answered through `read` on a reader connection's store, outside the write lock.
    virtual bool onlyReads(const std::string& /*operation*/) const { return false; }
    virtual Answer read(const std::string& operation, const Json& body, const Context& context, RecordStore& /*store*/) {
        return handle(operation, body, context);
    }

    // Operations answered at once, beside the writer, from what the handler keeps in memory:
    // `answerAside` gives the answer, or nothing when this request needs the writer after all.
    // What it keeps is written by `writeAside`, which the service runs under the write lock
    // inside every group of writes before it commits, and once more when the service closes.
    virtual bool answersAside(const std::string& /*operation*/) const { return false; }
    virtual std::optional<Answer> answerAside(const std::string& /*operation*/, const Json& /*body*/,
                                              const Context& /*context*/) {
        return std::nullopt;
    }
    virtual void writeAside() {}
};

}  // namespace backend
