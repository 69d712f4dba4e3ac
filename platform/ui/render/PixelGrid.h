#pragma once

#include <cmath>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/GraphicsContext.h"

namespace ui {

// Whether a place or length in device pixels is whole, within rounding noise.
inline bool onWholePixels(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// Whether the context does nothing but translate and `r` (in its space) lands on whole device
// pixels: drawing there needs no resampling of the context's own making.
inline bool rectOnWholePixels(const GraphicsContext& g, const Rect& r) {
    AffineTransform t = g.ctm();
    if (!(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0)) return false;
    double s = g.scale();
    return onWholePixels((t.tx + r.x()) * s) && onWholePixels((t.ty + r.y()) * s) && onWholePixels(r.width() * s) &&
           onWholePixels(r.height() * s);
}

}  // namespace ui
