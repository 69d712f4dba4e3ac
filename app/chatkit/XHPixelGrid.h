#pragma once

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"

// Whether a rectangle of the current user space covers whole device pixels of the context,
// unturned and unscaled. A picture made for such a rectangle at the context's scale is copied
// pixel for pixel, so drawing it looks exactly like drawing its content there afresh.
inline bool XHLandsOnWholePixels(const ui::GraphicsContext& context, const ui::Rect& rect) {
    ui::AffineTransform t = context.ctm();
    if (t.a != 1 || t.d != 1 || t.b != 0 || t.c != 0) return false;
    double s = context.scale();
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    return whole((t.tx + rect.x()) * s) && whole((t.ty + rect.y()) * s) && whole(rect.width() * s) &&
           whole(rect.height() * s);
}
