#pragma once

#include "platform/ui/geometry/Geometry.h"

typedef struct _cairo cairo_t;

namespace ui {

class Image;

// Paints an image into a rect of the current user space (points), keeping the caps of a
// resizable image at their size and stretching or tiling the middle. Uses the current operator.
void paintImage(cairo_t* cr, const Image& image, const Rect& r, double alpha);

}  // namespace ui
