#pragma once

#include "platform/ui/geometry/Geometry.h"

// A card face in every host: the main screen's width less 64 points, width to height 256 : 282.
namespace tq {
ui::Size cardFaceSize();
}  // namespace tq
