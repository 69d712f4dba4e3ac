#pragma once

#include <cstdint>

#include "platform/ui/image/Image.h"

// Avatar shapes: as they are, rounded corners of 8, or a circle.
enum XHMessageAvatorType : int64_t {
    XHMessageAvatorTypeNormal = 0,
    XHMessageAvatorTypeRounded = 1,
    XHMessageAvatorTypeCircle = 2,
};

class XHMessageAvatorFactory {
public:
    // The very same picture for shape 0; otherwise a rounded copy (radius 8 for shape 1 and
    // any unknown shape, half the width for shape 2).
    static ui::ImagePtr avatarImageNamed(const ui::ImagePtr& image, int64_t messageAvatorType);
    // A copy of the picture's size in whole points, at scale 1, cut to corners of `radius`
    // (0 means 8).
    static ui::ImagePtr createRoundedWithRadius(const ui::ImagePtr& image, double radius);
};
