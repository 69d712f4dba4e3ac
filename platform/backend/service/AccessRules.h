#pragma once

#include <string>

#include "platform/backend/service/Context.h"
#include "platform/backend/service/QueryCompiler.h"
#include "platform/backend/service/RecordStore.h"
#include "platform/foundation/Error.h"

namespace backend {

// Who may read and write what:
// - "_User": anyone reads (the nickname check runs before sign-up); only the user writes
//   his own record; accounts are made by sign-up only; the password never leaves the service.
// - "_Installation": a device reads and writes only its own installation.
// - "_Notification" (push log): written by the push service only; read and deleted only by
//   the users its push targeted.
// - the operator's classes (card catalogue, channel ranks and recommendations): read-only.
// - the catalogue is readable before sign-in; every other class needs a signed-in user, who
//   may read and write it (a skill cast writes another user's effects record).
// Class names are compared in their canonical form (RecordStore refuses a name that differs
// from an existing class only in case). The operator (master context) is not restricted.
class AccessRules {
public:
    static bool isOperatorClass(const std::string& className);
    static bool isPublicRead(const std::string& className);
    static bool isUserClass(const std::string& className);
    static bool isInstallationClass(const std::string& className);
    static bool isNotificationClass(const std::string& className);
    // A field the caller may not read, so may not filter, order or include on either.
    static bool isHiddenField(const std::string& className, const std::string& key, const Context& context);
    fnd::MaybeError checkQueryFields(const QuerySpec& query, const Context& context) const;

    fnd::MaybeError checkRead(const std::string& className, const Context& context) const;
    // Further condition on what a query may see (empty when none).
    SqlCondition readRestriction(const std::string& className, const Context& context) const;
    bool mayInclude(const std::string& className, const Context& context) const;

    fnd::MaybeError checkCreate(const std::string& className, const Context& context) const;
    fnd::MaybeError checkUpdate(const StoredRecord& record, const Context& context) const;
    fnd::MaybeError checkDelete(const StoredRecord& record, const Context& context, bool targeted) const;
};

}  // namespace backend
