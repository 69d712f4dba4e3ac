/*
 * Answers "functions.call" by looking the named function up in the service and running it with the
 * request's params and context.
 */
#include "platform/backend/service/FunctionsHandler.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"

namespace backend {

Answer FunctionsHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    if (operation != "call") return Answer::failure(errc::kCommandUnavailable, "unknown operation functions." + operation);
    std::string name = body.contains("name") && body["name"].is_string() ? body["name"].get<std::string>() : "";
    auto function = service_.function(name);
    if (!function) return Answer::failure(errc::kScriptFailed, "function \"" + name + "\" is not installed");
    // Missing params, or params that are not an object, reach the function as an empty object, so
    // it can look up keys directly.
    Json params = body.contains("params") && body["params"].is_object() ? body["params"] : Json::object();
    return (*function)(params, context);
}

}  // namespace backend
