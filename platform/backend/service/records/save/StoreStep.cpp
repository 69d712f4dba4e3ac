#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/AccessRules.h"
#include "platform/backend/service/records/SaveCondition.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

namespace {

bool isPlainValue(const Json& change) { return !(change.is_object() && change.contains("__op")); }

// An account is made by sign-up, with its password.
fnd::MaybeError signUp(Save& save) {
    if (save.newPassword.empty()) return fnd::Error(errc::kPasswordMissing, kBackendErrorDomain, "password is missing");
    save.changes["password"] = save.newPassword;
    auto session = save.service.users().signUp(save.changes, {}, save.context.newPassword.get());
    if (session.error) return session.error;
    save.saved = std::move(session.value.user);
    return std::nullopt;
}

// An account's names stay unique; a new number is not verified yet; a new password ends the
// sessions opened with the old one but the caller's own.
fnd::MaybeError accountChanges(Save& save) {
    auto& users = save.service.users();
    if (auto e = users.checkUnique(save.changes, save.objectId)) return e;
    auto phone = save.changes.find("mobilePhoneNumber");
    if (phone != save.changes.end() && isPlainValue(*phone) &&
        save.before->fields.value("mobilePhoneNumber", Json()) != *phone)
        save.changes["mobilePhoneVerified"] = false;
    const std::string kept = save.context.userId == save.objectId ? save.context.sessionToken : std::string();
    if (save.newPassword.empty()) return std::nullopt;
    return users.changePassword(save.objectId, save.newPassword, kept, save.context.newPassword.get());
}

}  // namespace

fnd::MaybeError store(Save& save) {
    auto& records = save.service.records();
    if (auto e = savecondition::check(records, save.className, save.objectId, save.body)) return e;
    const bool isUser = AccessRules::isUserClass(save.className);
    if (save.objectId.empty()) {
        if (isUser) return signUp(save);
        auto made = records.create(save.className, save.changes, save.scope.now);
        if (made.error) return made.error;
        save.saved = std::move(made.value);
        return std::nullopt;
    }
    if (isUser)
        if (auto e = accountChanges(save)) return e;
    // What the hooks and the counters need of the record before is kept by now.
    save.event.before = nullptr;
    auto updated = records.update(std::move(*save.before), save.changes, save.scope.now);
    if (updated.error) return updated.error;
    save.saved = std::move(updated.value);
    return std::nullopt;
}

}  // namespace backend::save
