#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/records/save/Steps.h"

namespace backend::save {

Answer afterCommit(Save& save, Transaction& transaction) {
    if (auto e = transaction.commit()) return Answer::failure(e->code, e->description);
    // An update's answer leaves out the lists kept aside: the device keeps its own, changed by the
    // same operations, and takes only the id, the dates and the counters from the answer.
    if (save.saved.listsAside) recordarrays::dropPlaceholders(save.service.records().schema(), save.className, save.saved.fields);
    return Answer::success(Json{{"record", save.saved.takeWire()}});
}

}  // namespace backend::save
