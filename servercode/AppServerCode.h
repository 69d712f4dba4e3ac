#pragma once

#include <memory>

#include "platform/backend/service/hooks/ServerCode.h"

namespace servercode {

// The app's server side as the service runs it: its schema, access settings, the hooks of its
// posts, comments, channels and effects records, its counters and its store's tables, passes
// and seeds. Whoever opens a service for the app registers it (ServiceConfig::serverCode,
// backend::setEmbeddedServerCode). Its stored times are written in the zone of the setting
// "stored_time_zone" as it stands when this is made.
std::shared_ptr<const backend::ServerCode> appServerCode();

// Its schema alone, for a store opened without a service (a reader of an existing file).
std::shared_ptr<const backend::Schema> appSchema();

}  // namespace servercode
