#pragma once

#include <optional>
#include <string>

#include "platform/ui/image/Image.h"

// The cover picture of a local video file.
class XHMessageVideoConverPhotoFactory {
public:
    // Nothing for no path or a file that gives no frame. The platform decodes no video, so a
    // picture file standing in for a video's first frame is the only cover it can give.
    static ui::ImagePtr videoConverPhotoWithVideoPath(const std::optional<std::string>& videoPath);
};
