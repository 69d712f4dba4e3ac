/*
 * Hands out the one shared pasteboard, through the singleton registry.
 */
#include "platform/ui/input/Pasteboard.h"

#include "platform/foundation/Singletons.h"

namespace ui {

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() { return fnd::Singletons::shared<Pasteboard>(); }

}  // namespace ui
