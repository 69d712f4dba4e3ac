#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/foundation/Error.h"

namespace backend {
class Schema;
}

namespace backend::listqueries {

// The lists kept aside (RecordArrays, as the class's schema keeps them) in a query: any
// reading of such a list puts it together from its rows for every record the query looks at, so
// a query could cost every entry of the class whatever it returns. Only the form of a membership
// test (whether a list holds a record: "$all" of pointers, or "$not" of that), which is looked up in the rows' index, is
// taken; any other condition or order on such a field (in any letter case, under "$or" and
// the like, or through a path into it) is refused with kInvalidQuery.
fnd::MaybeError check(const Schema& schema, const QuerySpec& query);
fnd::MaybeError checkWhere(const Schema& schema, const std::string& className, const Json& where);

}  // namespace backend::listqueries
