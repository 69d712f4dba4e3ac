#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace ui::effects {

// A new ARGB32 image surface with the same pixels; nullptr on failure.
cairo_surface_t* copySurface(cairo_surface_t* source);
// Gaussian-like blur in place (three box passes each way); radius in pixels.
void blur(cairo_surface_t* surface, double radius);

}  // namespace ui::effects
