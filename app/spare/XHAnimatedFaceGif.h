#pragma once

#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/image/Image.h"

// Animated pictures from GIF bytes or files: every frame is shown for its own delay, made
// from repeats of equal steps (the greatest common divisor of the delays).
class XHAnimatedFaceGif {
public:
    // Pictures whose delays would need more repeated frames than this make no image.
    static constexpr long kMaxFrameSlots = 10000;
    static ui::ImagePtr animatedImageWithAnimatedGIFData(const fnd::Data& data);
    static ui::ImagePtr animatedImageWithAnimatedGIFURL(const std::string& url);
};
