#pragma once

#include <memory>
#include <string>

#include "platform/backend/service/Context.h"
#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/hooks/ServerCode.h"
#include "platform/foundation/Error.h"

namespace backend {

// Who may read and write what:
// - "_User": anyone reads (an app may check a name before sign-up); only the user writes
//   his own record; accounts are made by sign-up only; the password never leaves the service.
// - "_Installation": a device reads and writes only its own installation, whose owner field
//   (the schema's installationOwner) names only the user signed in on it (or is removed).
// - "_Notification" (push log): written by the push service only; read and deleted only by
//   the users its push targeted.
// - every other class as the app's access settings say (AccessSettings: read before sign-in,
//   read-only for devices, deleted by the operator only); past them a signed-in user reads and
//   writes it, and the class's own hooks judge the rest (ClassHooks).
// - hidden fields are neither read nor queried, ordered or included by.
// Class names are compared in their canonical form (RecordStore refuses a name that differs
// from an existing class only in case). The operator (master context) is not restricted.
class AccessRules {
public:
    // The app's settings and the schema's installation owner are `code`'s.
    explicit AccessRules(std::shared_ptr<const ServerCode> code) : code_(std::move(code)) {}

    static bool isUserClass(const std::string& className);
    static bool isInstallationClass(const std::string& className);
    static bool isNotificationClass(const std::string& className);
    // A field the caller may not read, so may not filter, order or include on either.
    bool isHiddenField(const std::string& className, const std::string& key, const Context& context) const;
    fnd::MaybeError checkQueryFields(const QuerySpec& query, const Context& context) const;

    fnd::MaybeError checkRead(const std::string& className, const Context& context) const;
    // Further condition on what a query may see (empty when none).
    SqlCondition readRestriction(const std::string& className, const Context& context) const;
    bool mayInclude(const std::string& className, const Context& context) const;

    fnd::MaybeError checkCreate(const std::string& className, const Json& changes, const Context& context) const;
    fnd::MaybeError checkUpdate(const StoredRecord& record, const Json& changes, const Context& context) const;
    fnd::MaybeError checkDelete(const StoredRecord& record, const Context& context, bool targeted) const;

private:
    // Whether the caller may touch the record at all (class rules, own user, own device).
    fnd::MaybeError checkWrite(const StoredRecord& record, const Context& context) const;
    // An installation's owner is the user signed in on it, or nobody.
    fnd::MaybeError checkInstallationOwner(const Json& changes, const Context& context) const;

    std::shared_ptr<const ServerCode> code_;
};

}  // namespace backend
