#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

namespace backend {

class RecordStore;

// A save may carry "where": query conditions that the stored record must meet for the save to
// apply, checked in the save's own transaction (so nothing can change the record between the
// check and the write). Lets a client apply an operation only when the stored state is what it
// expects, e.g. count a like only when the user was not in the list of likes yet.
namespace savecondition {

// Nothing when the body carries no condition or the stored record meets it; error 305 when it
// does not, 104 for a condition on a record that is not stored yet, 102 for a malformed one.
fnd::MaybeError check(RecordStore& records, const std::string& className, const std::string& objectId,
                      const Json& body);

}  // namespace savecondition

}  // namespace backend
