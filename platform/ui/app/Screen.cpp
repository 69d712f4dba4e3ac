/*
 * Hands out the one shared Screen, which the singleton store supplies.
 */
#include "platform/ui/app/Screen.h"

#include "platform/foundation/Singletons.h"

namespace ui {

std::shared_ptr<Screen> Screen::mainScreen() { return fnd::Singletons::shared<Screen>(); }

}  // namespace ui
