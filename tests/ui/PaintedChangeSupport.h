#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "platform/ui/view/Window.h"

namespace uitest {

// Where two paintings of the same size differ: how many pixels, and the smallest rect (in
// points) holding them all; an empty rect when nothing differs or the sizes do not match.
struct PaintedChange {
    long pixels = 0;
    ui::Rect bounds;
};

inline PaintedChange paintedChange(const ui::ImagePtr& before, const ui::ImagePtr& after) {
    PaintedChange change;
    if (!before || !after || before->pixelWidth() != after->pixelWidth() ||
        before->pixelHeight() != after->pixelHeight())
        return change;
    cairo_surface_flush(before->surface());
    cairo_surface_flush(after->surface());
    const unsigned char* a = cairo_image_surface_get_data(before->surface());
    const unsigned char* b = cairo_image_surface_get_data(after->surface());
    const int sa = cairo_image_surface_get_stride(before->surface());
    const int sb = cairo_image_surface_get_stride(after->surface());
    int minX = before->pixelWidth(), minY = before->pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < before->pixelHeight(); ++y)
        for (int x = 0; x < before->pixelWidth(); ++x) {
            if (std::memcmp(a + y * sa + x * 4, b + y * sb + x * 4, 4) == 0) continue;
            ++change.pixels;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    if (change.pixels == 0) return change;
    const double s = before->scale();
    change.bounds = ui::Rect(minX / s, minY / s, (maxX + 1 - minX) / s, (maxY + 1 - minY) / s);
    return change;
}

// A view's frame on the screen: in its window's coordinates, moved by the window's origin.
inline ui::Rect frameOnScreen(const ui::View& view) {
    auto window = view.window();
    ui::Rect r = view.convertRectToView(view.bounds(), window);
    if (window) r = ui::Rect(r.x() + window->frame().x(), r.y() + window->frame().y(), r.width(), r.height());
    return r;
}

// `inner` lies wholly inside `outer` (to a hundredth of a point, for pixel edges).
inline bool within(ui::Rect inner, ui::Rect outer) {
    constexpr double e = 0.01;
    return inner.minX() >= outer.minX() - e && inner.minY() >= outer.minY() - e && inner.maxX() <= outer.maxX() + e &&
           inner.maxY() <= outer.maxY() + e;
}

}  // namespace uitest
