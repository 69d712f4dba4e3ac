#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

fnd::MaybeError storeReserve(Save& save) {
    if (!save.objectId.empty()) return std::nullopt;
    // Judged at the most a record may take: nothing is written out to measure it.
    return save.service.storeReserve().admit(save.context, save.service.config().limits.maxRecordBytes);
}

}  // namespace backend::save
