#pragma once

#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/image/Image.h"

// Pictures decoded ahead of drawing, so the main thread only sets a ready bitmap.
class XHImageUtility {
public:
    static ui::ImagePtr decode(const ui::ImagePtr& image);
    static ui::ImagePtr fastImageWithData(const fnd::Data& data);
    static ui::ImagePtr fastImageWithContentsOfFile(const std::string& path);
};
