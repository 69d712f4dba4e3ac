/*
 * Answers whether a caller may read, query, create, update or delete, from the class name, the
 * stored record and the caller's context; nothing here changes data. Master contexts pass every
 * check. For others the built-in classes are mostly decided before the app's access settings,
 * which judge the remaining classes. Reading takes two steps: checkRead admits the caller to the
 * class, then readRestriction supplies the condition that narrows the rows. Updates and deletes
 * share checkWrite, which judges the stored record, and add their own rule after it. An empty
 * result means allowed, an error is the refusal.
 */
#include "platform/backend/service/records/AccessRules.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"

namespace backend {

namespace {
fnd::Error forbidden(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }
fnd::Error notSignedIn() { return fnd::Error(errc::kSessionMissing, kBackendErrorDomain, "sign in first"); }

// Every comparison goes through the canonical form, so no spelling of a name slips past a rule.
bool is(const std::string& className, const char* name) { return fieldops::sameClass(className, name); }
}  // namespace

// An installation's owner is the user signed in on it, or nobody (its user signed out): the
// pushes to a user reach only the devices he signed in on.
fnd::MaybeError AccessRules::checkInstallationOwner(const Json& changes, const Context& context) const {
    const std::string& key = code_->schema.installationOwner();
    // A schema that names no owner field leaves nothing to guard.
    if (key.empty()) return std::nullopt;
    auto owner = changes.find(key);
    // A change that leaves the owner alone passes. With nobody signed in namesUser is false for
    // any value, so such a device can only omit the owner or delete it.
    if (owner == changes.end() || fieldops::namesUser(*owner, context.userId)) return std::nullopt;
    // Both branches take their iterator from the owner value itself, since iterators of different
    // JSON values must not be compared. A plain text or null therefore has no operation and is
    // refused below.
    auto op = owner->is_object() ? owner->find("__op") : owner->end();
    if (op != owner->end() && *op == "Delete") return std::nullopt;
    return forbidden("an installation's owner is the user signed in on it");
}

bool AccessRules::isUserClass(const std::string& c) { return is(c, "_User"); }
bool AccessRules::isInstallationClass(const std::string& c) { return is(c, "_Installation"); }
bool AccessRules::isNotificationClass(const std::string& c) { return is(c, "_Notification"); }

fnd::MaybeError AccessRules::checkRead(const std::string& className, const Context& context) const {
    if (context.master || isUserClass(className) || code_->access.of(className).readBeforeSignIn) return std::nullopt;
    // A device reads its installation without being signed in, so this comes before the sign-in
    // test.
    if (isInstallationClass(className))
        return context.installationId.empty() ? std::optional(forbidden("no installation")) : std::nullopt;
    if (!context.signedIn()) return notSignedIn();
    return std::nullopt;
}

SqlCondition AccessRules::readRestriction(const std::string& className, const Context& context) const {
    if (context.master) return {};
    // The ids are bound as parameters, not written into the SQL text. PushHandler fills
    // notification_targets as it logs a push.
    if (isNotificationClass(className))
        return {"id IN (SELECT notificationId FROM notification_targets WHERE userId = ?)", {context.userId}};
    if (isInstallationClass(className)) return {QueryCompiler::fieldExpr("installationId") + " = ?", {context.installationId}};
    return {};
}

bool AccessRules::mayInclude(const std::string& className, const Context& context) const {
    if (context.master) return true;
    // Both classes are opened row by row through readRestriction, while the answer here is for a
    // whole class, so they are not included at all.
    if (isNotificationClass(className) || isInstallationClass(className)) return false;
    return !checkRead(className, context);
}

bool AccessRules::isHiddenField(const std::string& className, const std::string& key, const Context& context) const {
    // The account's secrets never leave the service; a mobile number only goes to its owner,
    // and a query cannot tell whose number it compares with.
    return !context.master && code_->access.hides(className, key);
}

fnd::MaybeError AccessRules::checkQueryFields(const QuerySpec& query, const Context& context) const {
    auto hidden = [&](const std::string& key) {
        return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, "the field " + key + " cannot be queried");
    };
    if (query.where.is_object())
        for (auto it = query.where.begin(); it != query.where.end(); ++it)
            if (isHiddenField(query.className, it.key(), context)) return hidden(it.key());
    for (const auto& order : query.order) {
        // A leading minus only turns the direction round: "-score" is judged as "score".
        std::string key = order.starts_with("-") ? order.substr(1) : order;
        if (isHiddenField(query.className, key, context)) return hidden(key);
    }
    for (const auto& path : query.include) {
        // The field on the queried class is the part before the first dot: "author.team" is judged
        // as "author". Without a dot, find gives npos and substr takes the whole path.
        std::string first = path.substr(0, path.find('.'));
        if (isHiddenField(query.className, first, context)) return hidden(first);
    }
    return std::nullopt;
}

fnd::MaybeError AccessRules::checkCreate(const std::string& className, const Json& changes, const Context& context) const {
    if (context.master) return std::nullopt;
    // Accounts and the push log are refused before the access settings are asked, so no setting
    // can open them to creation by clients.
    if (isUserClass(className)) return forbidden("accounts are made by sign-up");
    if (isNotificationClass(className)) return forbidden("the push log is written by the push service");
    if (!code_->access.of(className).clientsWrite) return forbidden("read-only class " + className);
    if (isInstallationClass(className))
        return context.installationId.empty() ? std::optional(forbidden("no installation"))
                                              : checkInstallationOwner(changes, context);
    if (!context.signedIn()) return notSignedIn();
    return std::nullopt;
}

fnd::MaybeError AccessRules::checkUpdate(const StoredRecord& record, const Json& changes, const Context& context) const {
    // First the right to the record as stored, then what the change would make of it: owning the
    // installation does not allow handing it to another user.
    if (auto e = checkWrite(record, context)) return e;
    if (context.master) return std::nullopt;
    if (isInstallationClass(record.className)) return checkInstallationOwner(changes, context);
    return std::nullopt;
}

fnd::MaybeError AccessRules::checkWrite(const StoredRecord& record, const Context& context) const {
    if (context.master) return std::nullopt;
    const auto& c = record.className;
    if (isUserClass(c))
        return context.userId == record.objectId ? std::nullopt : std::optional(forbidden("only the user writes his record"));
    if (isInstallationClass(c)) {
        // The id is compared with the stored record's, not with one in the change. The test for an
        // empty context id keeps a caller without an installation from matching a record whose id
        // is an empty text.
        auto it = record.fields.find("installationId");
        bool own = it != record.fields.end() && it->is_string() && *it == context.installationId &&
                   !context.installationId.empty();
        return own ? std::nullopt : std::optional(forbidden("not this device's installation"));
    }
    if (isNotificationClass(c)) return forbidden("the push log is written by the push service");
    if (!code_->access.of(c).clientsWrite) return forbidden("read-only class " + c);
    if (!context.signedIn()) return notSignedIn();
    return std::nullopt;
}

fnd::MaybeError AccessRules::checkDelete(const StoredRecord& record, const Context& context, bool targeted) const {
    if (context.master) return std::nullopt;
    // Has to come before checkWrite, which refuses every client write to the push log and would
    // also refuse a user removing a push sent to him. `targeted` is the caller's finding; it is
    // not looked up here.
    if (isNotificationClass(record.className))
        return targeted ? std::nullopt : std::optional(forbidden("not a push to this user"));
    if (auto e = checkWrite(record, context)) return e;
    // Being allowed to write is not enough: a user's own account or a device's own installation
    // also needs its class to permit deletes.
    if (!code_->access.of(record.className).clientsDelete)
        return forbidden("records of " + record.className + " are deleted by the operator only");
    return std::nullopt;
}

}  // namespace backend
