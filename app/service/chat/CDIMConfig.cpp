/*
 * Gives every caller the same configuration object, kept by fnd::Singletons.
 */
#include "app/service/chat/CDIMConfig.h"

#include "platform/foundation/Singletons.h"

std::shared_ptr<CDIMConfig> CDIMConfig::config() { return fnd::Singletons::shared<CDIMConfig>(); }
