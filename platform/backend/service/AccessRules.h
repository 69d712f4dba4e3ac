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
// - "_Installation": a device reads and writes only its own installation, whose "owner" names
//   only the user signed in on it (or is removed).
// - "_Notification" (push log): written by the push service only; read and deleted only by
//   the users its push targeted.
// - the operator's classes (card catalogue, channel ranks and recommendations): read-only.
// - posts, comments and channels belong to their maker (RecordOwnership): each is made in its
//   maker's name, who changes and deletes it; other users only like, comment and post into
//   them. One that names no maker is the operator's alone. What is counted on them follows
//   their lists (RecordCounters).
// - effects records ("TQSkillProperty"): every signed-in user writes them (a skill cast writes
//   another user's effects record); only the operator deletes them.
// - the catalogue is readable before sign-in; every other class needs a signed-in user, who
//   may read and write it.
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

    fnd::MaybeError checkCreate(const std::string& className, const Json& changes, const Context& context) const;
    // `store` finds the records a change names (a comment added to an activity).
    fnd::MaybeError checkUpdate(const StoredRecord& record, const Json& changes, const Context& context,
                                RecordStore& store) const;
    fnd::MaybeError checkDelete(const StoredRecord& record, const Context& context, bool targeted) const;

private:
    // Whether the caller may touch the record at all (class rules, own user, own device).
    fnd::MaybeError checkWrite(const StoredRecord& record, const Context& context) const;
};

}  // namespace backend
