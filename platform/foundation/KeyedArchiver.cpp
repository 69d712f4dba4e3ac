/*
 * Archives the collected fields as one dictionary Value, the archive's root item.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/KeyedArchive.h"

namespace fnd {

std::optional<Data> KeyedArchiver::archivedData() const { return KeyedArchive::archive(Value(fields_)); }

}  // namespace fnd
