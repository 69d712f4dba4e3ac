/*
 * Decides by class name and caller whether a record may be read, included, created, changed or
 * deleted. The checks return nothing to permit and an error to refuse, and a master context passes
 * before any class rule is looked at. A read needs two calls: checkRead admits the class, then
 * readRestriction gives the condition that narrows its rows.
 */
#include "platform/backend/service/AccessRules.h"

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend {

namespace {
fnd::Error forbidden(const std::string& text) { return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain, text); }
fnd::Error notSignedIn() { return fnd::Error(errc::kSessionMissing, kBackendErrorDomain, "sign in first"); }
}  // namespace

bool AccessRules::isOperatorClass(const std::string& c) {
    return c == "TQConfig_Card" || c == "TQConfig_Card_Review" || c == "ZTQChannelRank" || c == "ZTQChannelRecommend";
}

// Shorter than the operator's list on purpose of access: the two ZTQ classes are missing here, so
// checkRead asks for a signed-in user before showing them.
bool AccessRules::isPublicRead(const std::string& c) {
    return c == "_User" || c == "TQConfig_Card" || c == "TQConfig_Card_Review";
}

fnd::MaybeError AccessRules::checkRead(const std::string& className, const Context& context) const {
    if (context.master || isPublicRead(className)) return std::nullopt;
    // A device is known by its installation id, so no sign-in is asked for. An empty id is refused
    // here because readRestriction would bind it as it stands.
    if (className == "_Installation") return context.installationId.empty() ? std::optional(forbidden("no installation")) : std::nullopt;
    if (!context.signedIn()) return notSignedIn();
    return std::nullopt;
}

// An empty condition means no narrowing, not an empty result. The ids travel as bound parameters
// and do not become part of the SQL text.
SqlCondition AccessRules::readRestriction(const std::string& className, const Context& context) const {
    if (context.master) return {};
    if (className == "_Notification")
        return {"id IN (SELECT notificationId FROM notification_targets WHERE userId = ?)", {context.userId}};
    if (className == "_Installation") return {QueryCompiler::fieldExpr("installationId") + " = ?", {context.installationId}};
    return {};
}

bool AccessRules::mayInclude(const std::string& className, const Context& context) const {
    if (context.master) return true;
    // These are the two classes whose rows readRestriction narrows. This answer covers a whole
    // class and cannot tell one row from another, so they are not included at all.
    if (className == "_Notification" || className == "_Installation") return false;
    return !checkRead(className, context);
}

fnd::MaybeError AccessRules::checkCreate(const std::string& className, const Context& context) const {
    if (context.master) return std::nullopt;
    if (className == "_User") return forbidden("accounts are made by sign-up");
    if (className == "_Notification") return forbidden("the push log is written by the push service");
    // Tested before sign-in, so a caller who is not signed in is told the class is read-only
    // rather than to sign in for nothing.
    if (isOperatorClass(className)) return forbidden("read-only class " + className);
    if (className == "_Installation")
        return context.installationId.empty() ? std::optional(forbidden("no installation")) : std::nullopt;
    if (!context.signedIn()) return notSignedIn();
    return std::nullopt;
}

fnd::MaybeError AccessRules::checkUpdate(const StoredRecord& record, const Context& context) const {
    if (context.master) return std::nullopt;
    const auto& c = record.className;
    if (c == "_User")
        return context.userId == record.objectId ? std::nullopt : std::optional(forbidden("only the user writes his record"));
    if (c == "_Installation") {
        auto it = record.fields.find("installationId");
        // Ownership is judged by the stored record. A missing or non-text id fails, and the last
        // test keeps a caller without an id from matching a record whose id is empty.
        bool own = it != record.fields.end() && it->is_string() && *it == context.installationId &&
                   !context.installationId.empty();
        return own ? std::nullopt : std::optional(forbidden("not this device's installation"));
    }
    if (c == "_Notification") return forbidden("the push log is written by the push service");
    if (isOperatorClass(c)) return forbidden("read-only class " + c);
    if (!context.signedIn()) return notSignedIn();
    return std::nullopt;
}

// The caller works out `targeted` beforehand. "_Notification" has to be settled here because
// checkUpdate refuses that class outright; for other classes, whoever may update a record may
// delete it.
fnd::MaybeError AccessRules::checkDelete(const StoredRecord& record, const Context& context, bool targeted) const {
    if (context.master) return std::nullopt;
    if (record.className == "_Notification")
        return targeted ? std::nullopt : std::optional(forbidden("not a push to this user"));
    return checkUpdate(record, context);
}

}  // namespace backend
