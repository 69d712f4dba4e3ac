#pragma once

#include <optional>
#include <string>

#include "platform/media/photos/MediaItem.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"

namespace media {

// What the image picker hands its delegate for one picked item.
struct PickedMediaInfo {
    std::string mediaType = kMediaTypeImage;
    ui::ImagePtr originalImage;           // pictures
    ui::ImagePtr editedImage;             // pictures, when editing was allowed
    std::optional<ui::Rect> cropRect;     // in the original's points, when edited
    std::string mediaURL;                 // movies: the file
};

}  // namespace media
