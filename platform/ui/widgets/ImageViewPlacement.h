#pragma once

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class Image;

// How an image view puts a picture into `area` (points, in the context's user space): a copy
// made once at the pixels it covers (shrunk or resampled, a resizable one drawn at its size),
// or the picture itself. `landsOnPixels`: what is drawn falls one pixel on one pixel (no
// resampling at drawing), so a drawing cut into parts gives every pixel the same value.
struct ImagePlacement {
    bool preparedCopy = false;
    bool landsOnPixels = false;
};

ImagePlacement imagePlacement(const Image& image, Rect area, const AffineTransform& ctm, double scale);

}  // namespace ui
