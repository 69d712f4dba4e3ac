/*
 * Turns a save's optional condition into a count over one record: the query is checked, narrowed
 * to the record's id and counted, so zero refuses the save.
 */
#include "platform/backend/service/records/SaveCondition.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/ListFieldQueries.h"
#include "platform/backend/service/records/RecordStore.h"

namespace backend::savecondition {

fnd::MaybeError check(RecordStore& records, const std::string& className, const std::string& objectId,
                      const Json& body) {
    auto where = body.find("where");
    // An absent or null condition passes before the id is looked at, so a plain create is not
    // refused below.
    if (where == body.end() || where->is_null()) return std::nullopt;
    if (!where->is_object()) return fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, "where must be an object");
    if (objectId.empty())
        return fnd::Error(errc::kMissingObjectId, kBackendErrorDomain, "a save condition needs a stored record");
    if (auto e = listqueries::checkWhere(records.schema(), className, *where)) return e;
    QuerySpec query;
    query.className = className;
    query.where = *where;
    query.where["objectId"] = objectId;  // this record only, whatever the condition said of ids
    // Counted, not read: the record's long lists are never put together for it.
    auto found = records.count(query);
    // Looked at before the value, so that a failed count is not reported as an unmet condition.
    if (found.error) return found.error;
    if (found.value == 0)
        return fnd::Error(errc::kConditionNotMet, kBackendErrorDomain, "the stored record does not meet the save's condition");
    return std::nullopt;
}

}  // namespace backend::savecondition
