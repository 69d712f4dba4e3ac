#include "platform/backend/service/ParamsHandler.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"

namespace backend {

Answer ParamsHandler::handle(const std::string& operation, const Json&, const Context&) {
    if (operation != "fetch") return Answer::failure(errc::kCommandUnavailable, "unknown operation params." + operation);
    return Answer::success(Json{{"params", service_.parameters()}});
}

}  // namespace backend
