#pragma once

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class BezierPath;
class GraphicsContext;
class ImageView;

// A plain image view that clips to its bounds and lies on whole pixels, whose picture is
// resampled on every paint (it does not land pixel for pixel) or cut to rounded corners that
// cannot be drawn in pieces (a circle), is painted from a tile: its drawing as the renderer
// does it (the picture placed by the content mode, clipped to `shape`), made once in a bitmap
// of the view's pixels and kept in the shared derived-image cache by picture, pixel size,
// scale, placement and corner radius. The tile is drawn on the same pixel grid as the view,
// so the curve and the resampling fall where they fall when drawn straight onto the screen.
// False where a tile does not apply; the caller then draws the view itself.
bool drawnFromTile(ImageView& view, GraphicsContext& context, Rect bounds, const BezierPath& shape);

}  // namespace ui
