#pragma once

#include <optional>

#include "platform/ui/graphics/Color.h"
#include "platform/ui/image/Image.h"

namespace kinds {

// The image-blur kind: one blur pass of `radius` points over a copy, then the tint laid over
// it (a clear tint changes nothing). Nothing in, nothing out.
class ImageBlur {
public:
    static ui::ImagePtr blurredImage(const ui::ImagePtr& image, double radius,
                                     ui::Color tint = ui::Color::clear());
};

}  // namespace kinds
