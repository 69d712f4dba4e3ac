#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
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

// The ink a view adds to a painting of `root` (which holds it): `root` painted with the view
// and with it hidden. Frames stay as they are, so what differs is the view's own drawing.
struct Ink {
    ui::ImagePtr with, without;
    PaintedChange change;

    // How many of the ink's pixels fall inside `r` (points of `root`).
    long pixelsIn(ui::Rect r) const {
        if (!with || !without || change.pixels == 0) return 0;
        const double s = with->scale();
        const int x0 = std::max(0, int(std::floor(r.minX() * s))), x1 = std::min(with->pixelWidth(), int(std::ceil(r.maxX() * s)));
        const int y0 = std::max(0, int(std::floor(r.minY() * s))), y1 = std::min(with->pixelHeight(), int(std::ceil(r.maxY() * s)));
        cairo_surface_flush(with->surface());
        cairo_surface_flush(without->surface());
        const unsigned char* a = cairo_image_surface_get_data(with->surface());
        const unsigned char* b = cairo_image_surface_get_data(without->surface());
        const int sa = cairo_image_surface_get_stride(with->surface()), sb = cairo_image_surface_get_stride(without->surface());
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (std::memcmp(a + y * sa + x * 4, b + y * sb + x * 4, 4) != 0) ++n;
        return n;
    }
};

inline Ink inkOf(const std::shared_ptr<ui::View>& view, ui::View& root, double scale = 2) {
    Ink ink;
    if (!view) return ink;
    const bool hidden = view->isHidden();
    view->setHidden(false);
    ink.with = ui::Renderer::render(root, scale);
    view->setHidden(true);
    ink.without = ui::Renderer::render(root, scale);
    view->setHidden(hidden);
    ink.change = paintedChange(ink.without, ink.with);
    return ink;
}

// A view's frame in the coordinates of `root`, an ancestor of it.
inline ui::Rect frameIn(const ui::View& view, const std::shared_ptr<ui::View>& root) {
    return view.convertRectToView(view.bounds(), root);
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
