#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

fnd::MaybeError countersBefore(Save& save) {
    // A client's save of what is counted is counted again before it commits.
    if (save.context.master) return std::nullopt;
    save.counters = save.service.serverCode().countersOf(save.className);
    if (save.counters) save.counters->prepare(save.event);
    return std::nullopt;
}

fnd::MaybeError countersAfter(Save& save) {
    return save.counters ? save.counters->settle(save.event, save.saved) : std::nullopt;
}

}  // namespace backend::save
