#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/AccessRules.h"
#include "platform/backend/service/bounds/NumberProbes.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

namespace {

// The account's secrets and the verified flag are the service's own; a new password is kept
// apart until the store.
fnd::MaybeError takeAccountSecrets(Save& save) {
    auto& changes = save.changes;
    changes.erase("sessionToken");
    if (!save.context.master) changes.erase("mobilePhoneVerified");
    auto password = changes.find("password");
    if (password == changes.end()) return std::nullopt;
    if (!password->is_string() || password->get_ref<const std::string&>().empty())
        return fnd::Error(errc::kPasswordMissing, kBackendErrorDomain, "password is missing");
    save.newPassword = *password;
    changes.erase(password);
    return std::nullopt;
}

// A device writes its own installation, and one that lost its record id finds it again.
void ownInstallation(Save& save) {
    save.changes["installationId"] = save.context.installationId;
    if (!save.objectId.empty()) return;
    QuerySpec q;
    q.className = "_Installation";
    q.where = Json{{"installationId", save.context.installationId}};
    q.limit = 1;
    auto found = save.service.records().find(q);
    if (!found.error && !found.value.empty()) save.objectId = found.value.front().objectId;
}

}  // namespace

fnd::MaybeError accessRules(Save& save) {
    // Whether a number is taken shows in the answer: asks are limited, and counted even when refused.
    if (auto e = numberprobes::admitSave(save.service, save.className, save.changes, save.context)) return e;
    if (AccessRules::isUserClass(save.className))
        if (auto e = takeAccountSecrets(save)) return e;
    if (AccessRules::isInstallationClass(save.className) && !save.context.master) ownInstallation(save);
    auto& rules = save.service.rules();
    if (save.objectId.empty()) return rules.checkCreate(save.className, save.changes, save.context);
    // Read and written without its long lists: a like changes one row of them.
    save.before = save.service.records().getWithoutLists(save.className, save.objectId);
    if (!save.before) return fnd::Error(errc::kObjectNotFound, kBackendErrorDomain, "object not found for update");
    save.event.before = &*save.before;
    return rules.checkUpdate(*save.before, save.changes, save.context);
}

}  // namespace backend::save
