#pragma once

#include "platform/backend/service/hooks/AccessSettings.h"

namespace servercode {

// Who may read and write the app's classes beyond the service's own rules, and what a device's
// push may carry.
void declareAccess(backend::AccessSettings& access);

}  // namespace servercode
