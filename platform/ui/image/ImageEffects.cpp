/*
 * Copies Cairo image surfaces, finds the box of their visible ink and blurs them in place. The ink
 * search and the blur read pixel memory directly as 32-bit words, so both flush pending drawing
 * first, and the blur marks the surface dirty when done. A blur runs a one-dimensional box average
 * along the rows and then the columns, three times over, sharing one scratch buffer.
 */
#include "platform/ui/image/ImageEffects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui::effects {

// The caller owns the returned surface and must release it with cairo_surface_destroy.
cairo_surface_t* copySurface(cairo_surface_t* source) {
    if (!source) return nullptr;
    int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

PixelBox inkBounds(cairo_surface_t* surface, unsigned alphaAbove) {
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return {};
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // The box starts inside out, so x1 is still -1 if no pixel passes. Both ends are inclusive:
    // ink in columns 3 to 7 gives x 3 and width 5.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) > alphaAbove) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// One box pass over `count` pixels spaced `step` apart, each of the four channels.
void boxPass(uint32_t* line, int count, int step, int half, std::vector<uint32_t>& tmp) {
    // The averages overwrite `line` while later windows still need the old pixels, so they are
    // read from this copy.
    tmp.resize(size_t(count));
    for (int i = 0; i < count; ++i) tmp[size_t(i)] = line[size_t(i) * step];
    int window = 2 * half + 1;
    uint32_t sum[4] = {0, 0, 0, 0};
    // Positions past either end repeat the edge pixel, so every window holds 2 * half + 1 samples.
    auto at = [&](int i) { return tmp[size_t(std::clamp(i, 0, count - 1))]; };
    for (int i = -half; i <= half; ++i)
        for (int c = 0; c < 4; ++c) sum[c] += (at(i) >> (8 * c)) & 0xff;
    for (int i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) out |= ((sum[c] + window / 2) / window) << (8 * c);
        line[size_t(i) * step] = out;
        uint32_t add = at(i + half + 1), drop = at(i - half);
        // Sliding the window makes the cost independent of its size. The difference may wrap below
        // zero, but unsigned addition brings the sum back right. With half 1, a channel of 0 0 90
        // 0 0 becomes 0 30 30 30 0.
        for (int c = 0; c < 4; ++c) sum[c] += ((add >> (8 * c)) & 0xff) - ((drop >> (8 * c)) & 0xff);
    }
}

}  // namespace

void blur(cairo_surface_t* surface, double radius) {
    if (!surface || radius <= 0) return;
    // A radius of 5 gives half 3 and a window of 7 pixels; tiny radii still average 3.
    int half = std::max(1, int(std::lround(radius / 2)));
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    std::vector<uint32_t> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxPass(data + size_t(y) * stride, w, 1, half, tmp);
        for (int x = 0; x < w; ++x) boxPass(data + x, h, stride, half, tmp);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace ui::effects
