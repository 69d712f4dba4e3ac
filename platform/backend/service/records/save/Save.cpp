/*
 * Sets up one save's state from the request body, the caller's context and the service.
 */
#include "platform/backend/service/records/save/Save.h"

#include "platform/backend/service/RequestBody.h"
#include "platform/backend/service/Service.h"

namespace backend::save {

// Members are initialised in declaration order, so event must stay declared after className,
// changes and scope.
Save::Save(Service& service, const Json& body, const Context& context)
    : service(service),
      body(body),
      context(context),
      className(request::text(body, "className")),
      objectId(request::text(body, "objectId")),
      scope{service.records(), service.db(), context, service.now(), service.config().baseUrl, service.config().limits},
      event{className, changes, nullptr, scope} {}

}  // namespace backend::save
