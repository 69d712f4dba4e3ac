#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace ui::effects {

// A rectangle of whole pixels.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest box of an ARGB32 surface outside which no pixel's alpha is above `alphaAbove`;
// empty (width 0) when there is none or the surface is not ARGB32.
PixelBox inkBounds(cairo_surface_t* surface, unsigned alphaAbove = 0);

// A new ARGB32 image surface with the same pixels; nullptr on failure.
cairo_surface_t* copySurface(cairo_surface_t* source);
// Gaussian-like blur in place (three box passes each way); radius in pixels.
void blur(cairo_surface_t* surface, double radius);

}  // namespace ui::effects
