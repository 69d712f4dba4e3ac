#include "platform/backend/service/records/FieldSchema.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

fnd::MaybeError fieldSchema(Save& save) {
    // The operator writes what he means to.
    if (save.context.master) return std::nullopt;
    return fieldschema::checkAll(save.service.records().schema(), save.className, save.changes);
}

}  // namespace backend::save
