#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ui/graphics/Color.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

namespace uitest {

// Calls `visit(pixelOfA, pixelOfB)` with the four bytes of each pixel of two bitmaps of the
// same size; false (nothing visited) when the sizes differ or one is missing.
template <class Visit>
bool visitPixelPairs(const ui::ImagePtr& a, const ui::ImagePtr& b, Visit visit) {
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    cairo_surface_flush(a->surface());
    cairo_surface_flush(b->surface());
    const unsigned char* pa = cairo_image_surface_get_data(a->surface());
    const unsigned char* pb = cairo_image_surface_get_data(b->surface());
    int sa = cairo_image_surface_get_stride(a->surface()), sb = cairo_image_surface_get_stride(b->surface());
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x) visit(pa + y * sa + x * 4, pb + y * sb + x * 4);
    return true;
}

// The pixels that differ byte for byte between two bitmaps of the same size (-1 when the sizes
// differ or one is missing).
inline long differingPixels(const ui::ImagePtr& a, const ui::ImagePtr& b) {
    long differing = 0;
    bool compared = visitPixelPairs(a, b, [&](const unsigned char* pa, const unsigned char* pb) {
        if (std::memcmp(pa, pb, 4) != 0) ++differing;
    });
    return compared ? differing : -1;
}

// The largest difference of one byte (a premultiplied channel) between two bitmaps of the same
// size (256 when the sizes differ or one is missing).
inline int largestByteDifference(const ui::ImagePtr& a, const ui::ImagePtr& b) {
    int largest = 0;
    bool compared = visitPixelPairs(a, b, [&](const unsigned char* pa, const unsigned char* pb) {
        for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(pa[c]) - int(pb[c])));
    });
    return compared ? largest : 256;
}

// Painted colours go through 8-bit pixels, so compare each channel within a small tolerance.
inline void expectColorNear(const ui::Color& got, const ui::Color& want, double tolerance = 0.02) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

// A picture in blocks of `block` points, each a colour of its own and the left quarter
// translucent, so any shift, resampling or change at a rounded edge shows.
inline ui::ImagePtr blockPicture(ui::Size size, double scale, double hue, int block) {
    return ui::Image::draw(size, scale, [&](ui::GraphicsContext& g) {
        for (int y = 0; y < int(size.height); y += block)
            for (int x = 0; x < int(size.width); x += block) {
                double alpha = x < size.width / 4 ? 0.5 : 1;
                g.setFillColor(ui::Color(std::fmod(hue + x * 0.013, 1), std::fmod(y * 0.017, 1), (x + y) % 7 / 7.0, alpha));
                g.fillRect(ui::Rect(x, y, block, block));
            }
    });
}

}  // namespace uitest

#define EXPECT_COLOR(...)                     \
    do {                                      \
        SCOPED_TRACE("colour");               \
        ::uitest::expectColorNear(__VA_ARGS__); \
    } while (0)
