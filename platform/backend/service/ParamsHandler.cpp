/*
 * Answers the params operations out of the service's own state: its parameters, or the welcome
 * account's id with a not-found failure when there is none. Other operation names are refused, and
 * body and context are ignored.
 */
#include "platform/backend/service/ParamsHandler.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"

namespace backend {

Answer ParamsHandler::handle(const std::string& operation, const Json&, const Context&) {
    if (operation == "fetch") return Answer::success(Json{{"params", service_.parameters()}});
    if (operation == "welcome") {
        auto id = service_.welcomeAccountId();
        if (!id) return Answer::failure(errc::kObjectNotFound, "this backend has no welcome account");
        return Answer::success(Json{{"objectId", *id}});
    }
    return Answer::failure(errc::kCommandUnavailable, "unknown operation params." + operation);
}

}  // namespace backend
