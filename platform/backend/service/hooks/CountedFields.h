#pragma once

#include <string>

#include "platform/backend/service/hooks/WriteScope.h"
#include "platform/foundation/Error.h"

namespace backend {

// What an app has the service count on its records: counted fields are the service's, never a
// client's. A client's save of a counted class is prepared before the store and settled after
// it in its transaction, and so is a client's deletion; the operator's writes are taken as they
// are written.
class CountedFields {
public:
    virtual ~CountedFields() = default;
    virtual bool counts(const std::string& className) const = 0;
    // The changes before the store: the client's values of what is counted taken out or reset.
    virtual void prepare(SaveEvent& save) const = 0;
    // After the store: the counted fields made to agree with what they count; `saved` becomes
    // the record as it then stands, which the answer carries.
    virtual fnd::MaybeError settle(SaveEvent& save, StoredRecord& saved) const = 0;
    virtual fnd::MaybeError removed(const DeleteEvent& deleted) const = 0;
};

}  // namespace backend
