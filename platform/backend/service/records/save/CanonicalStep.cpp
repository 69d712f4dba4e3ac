/*
 * Fills the save's changes from the request body, once the class name is checked and, for a
 * client, the class is known to exist.
 */
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/CanonicalChanges.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

fnd::MaybeError canonicalForm(Save& save) {
    auto& records = save.service.records();
    // Checked first, so the lookup and the error text below only see an accepted name.
    if (auto e = records.checkClassName(save.className)) return e;
    // Devices write the classes the store has; a new class is the operator's to make.
    if (!save.context.master && !records.hasClass(save.className))
        return fnd::Error(errc::kOperationForbidden, kBackendErrorDomain,
                          "no class " + save.className + ": classes are made by the operator");
    const canonical::Writer writer{save.context.master, &save.service.db(), save.service.config().baseUrl};
    auto given = save.body.find("changes");
    // A body without "changes" hands on a null Json, left to canonical::changes to judge.
    auto changes = canonical::changes(given != save.body.end() ? *given : Json(), records, writer);
    if (changes.error) return changes.error;
    save.changes = std::move(changes.value);
    return std::nullopt;
}

}  // namespace backend::save
