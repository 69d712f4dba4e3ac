/*
 * Hands out the one shared Device, which the singleton store supplies.
 */
#include "platform/ui/app/Device.h"

#include "platform/foundation/Singletons.h"

namespace ui {

std::shared_ptr<Device> Device::currentDevice() { return fnd::Singletons::shared<Device>(); }

}  // namespace ui
