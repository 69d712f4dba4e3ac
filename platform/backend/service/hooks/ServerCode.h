#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/backend/service/hooks/AccessSettings.h"
#include "platform/backend/service/hooks/ClassHooks.h"
#include "platform/backend/service/hooks/CountedFields.h"
#include "platform/backend/service/hooks/Schema.h"
#include "platform/backend/service/hooks/StoreHooks.h"

namespace backend {

// What an app deploys to the service as its server side, registered as the service opens
// (ServiceConfig::serverCode): its classes' schema, who may read and write them, its hooks on
// a class's saves, deletions and queries, what the service counts for it, and its store's own
// tables, passes and seeds. Without it the service is a plain records service: its own classes
// and rules, and whatever class the operator makes, open to every signed-in user.
class ServerCode {
public:
    Schema schema;
    AccessSettings access;
    std::shared_ptr<const CountedFields> counters;  // none: nothing is counted
    std::shared_ptr<const StoreHooks> store;        // none: no tables, passes or seeds of its own

    // The hooks of a class (any letter case of its name finds them).
    void setHooks(const std::string& className, std::shared_ptr<const ClassHooks> hooks);
    const ClassHooks* hooksOf(const std::string& className) const;
    // The counters when they count the class.
    const CountedFields* countersOf(const std::string& className) const;

    static std::shared_ptr<const ServerCode> plain();

private:
    std::map<std::string, std::shared_ptr<const ClassHooks>> hooks_;  // canonical class name
};

}  // namespace backend
