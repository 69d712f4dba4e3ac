#pragma once

#include <vector>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class BezierPath;
class GraphicsContext;
class View;

// Fills a view's background (`shape`, in the view's layer space, with the context's fill colour
// and state) as the renderer does, leaving out only what cannot show: the pixels that an
// opaque background of a subview (or of a view deeper inside clear containers) paints over
// wholly, whatever lies beneath. A rounded background is filled in pieces: the bands between
// its corners as rects on whole pixels, only the corner squares through the rounded path.
// Every pixel comes out as from one fill of the shape. Where the pieces would not fall on
// whole pixels, a shadow is cast, or a clip is not a set of whole-pixel rects, the shape is
// filled as one path.
void fillBackground(View& view, GraphicsContext& context, Size size, const BezierPath& shape);

// The rects of `view`'s layer space (its size `size`, the context in that space) that opaque
// backgrounds inside it paint over wholly, every one on whole pixels; none where the context
// turns or scales, the view is off the pixel grid or a clip has soft edges.
std::vector<Rect> coverInside(const View& view, GraphicsContext& context, Size size);

}  // namespace ui
