#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/view/View.h"

namespace ui {

// Where content of `contentSize` goes inside `bounds` under a content mode.
Rect contentRect(ContentMode mode, Size contentSize, const Rect& bounds);

}  // namespace ui
