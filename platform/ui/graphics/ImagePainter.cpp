#include "platform/ui/graphics/ImagePainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/image/Image.h"

namespace ui {

namespace {

// Draws the pixel rect `src` of the surface into the point rect `dst`.
void paintPart(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, const Rect& dst,
               bool tile, double scale, double alpha) {
    if (sw <= 0 || sh <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    // The whole bitmap is drawn from the surface itself: a part of it must be copied out by
    // Cairo on every paint (to extend its own edges), which the whole never needs.
    bool whole = sx == 0 && sy == 0 && sw == cairo_image_surface_get_width(surface) &&
                 sh == cairo_image_surface_get_height(surface);
    cairo_surface_t* part =
        whole ? cairo_surface_reference(surface) : cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_matrix_t m;
    if (tile) {
        cairo_matrix_init_scale(&m, scale, scale);
        cairo_matrix_translate(&m, -dst.x(), -dst.y());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    } else {
        cairo_matrix_init_scale(&m, sw / dst.width(), sh / dst.height());
        cairo_matrix_translate(&m, -dst.x(), -dst.y());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    }
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(part);
}

// A point moved onto the nearest device pixel corner. The seams between an image's parts go
// there: two parts that both half-covered one pixel would leave it lighter than either.
Point onDevicePixel(cairo_t* cr, Point p) {
    double x = p.x, y = p.y;
    cairo_user_to_device(cr, &x, &y);
    x = std::round(x);
    y = std::round(y);
    cairo_device_to_user(cr, &x, &y);
    return {x, y};
}

}  // namespace

void paintImage(cairo_t* cr, const Image& image, const Rect& r, double alpha) {
    cairo_surface_t* surface = image.surface();
    if (!surface || r.width() <= 0 || r.height() <= 0 || alpha <= 0) return;
    double pw = image.pixelWidth(), ph = image.pixelHeight(), scale = image.scale();
    EdgeInsets caps = image.isResizable() ? image.capInsets() : EdgeInsets{};
    if (caps == EdgeInsets{}) {
        paintPart(cr, surface, 0, 0, pw, ph, r, false, scale, alpha);
        return;
    }
    bool tile = image.resizingMode() == ImageResizingMode::Tile;
    // Caps never take more than the destination: shrink them in proportion when it is small.
    double fx = std::min(1.0, r.width() / std::max(1e-9, caps.left + caps.right));
    double fy = std::min(1.0, r.height() / std::max(1e-9, caps.top + caps.bottom));
    double dl = caps.left * fx, dr = caps.right * fx, dt = caps.top * fy, db = caps.bottom * fy;
    double sl = std::min(pw, caps.left * scale), sr = std::min(pw - sl, caps.right * scale);
    double st = std::min(ph, caps.top * scale), sb = std::min(ph - st, caps.bottom * scale);
    double sxs[3] = {0, sl, pw - sr}, sws[3] = {sl, pw - sl - sr, sr};
    double sys[3] = {0, st, ph - sb}, shs[3] = {st, ph - st - sb, sb};
    // Caps that meet (a round badge stretched into a pill) leave no middle to stretch: the
    // pixels where they meet stretch instead, so the parts stay one shape with no gap.
    if (sws[1] <= 0) {
        sxs[1] = std::clamp(std::floor(sl) - 1, 0.0, std::max(0.0, pw - 1));
        sws[1] = std::min(1.0, pw);
    }
    if (shs[1] <= 0) {
        sys[1] = std::clamp(std::floor(st) - 1, 0.0, std::max(0.0, ph - 1));
        shs[1] = std::min(1.0, ph);
    }
    const Point a = onDevicePixel(cr, {r.x() + dl, r.y() + dt});
    const Point b = onDevicePixel(cr, {r.maxX() - dr, r.maxY() - db});
    const double x1 = std::clamp(a.x, r.x(), r.maxX()), x2 = std::clamp(b.x, x1, r.maxX());
    const double y1 = std::clamp(a.y, r.y(), r.maxY()), y2 = std::clamp(b.y, y1, r.maxY());
    double dxs[3] = {r.x(), x1, x2}, dws[3] = {x1 - r.x(), x2 - x1, r.maxX() - x2};
    double dys[3] = {r.y(), y1, y2}, dhs[3] = {y1 - r.y(), y2 - y1, r.maxY() - y2};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            bool middle = row == 1 || col == 1;
            paintPart(cr, surface, sxs[col], sys[row], sws[col], shs[row], Rect(dxs[col], dys[row], dws[col], dhs[row]),
                      tile && middle, scale, alpha);
        }
}

}  // namespace ui
