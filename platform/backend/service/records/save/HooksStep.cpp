/*
 * Runs the class's hooks around the store: hooksBefore looks them up and keeps the pointer for
 * hooksAfter, so a master save passes both untouched.
 */
#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

fnd::MaybeError hooksBefore(Save& save) {
    if (save.context.master) return std::nullopt;
    save.hooks = save.service.serverCode().hooksOf(save.className);
    return save.hooks ? save.hooks->beforeSave(save.event) : std::nullopt;
}

fnd::MaybeError hooksAfter(Save& save) {
    return save.hooks ? save.hooks->afterSave(save.event, save.saved) : std::nullopt;
}

}  // namespace backend::save
