#pragma once

#include "platform/backend/service/hooks/Schema.h"

namespace servercode {

// The app's classes in the service's schema: its record classes, the kinds of the fields that
// hold references, the installation's owner, and how the store keeps them for the hot queries.
void declareSchema(backend::Schema& schema);

}  // namespace servercode
