#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// Sample photos "sample_photo_01.jpg" … "_12.jpg" for the photo library stand-in and sample
// content: varied scenes in the shapes a phone camera gives (landscape, portrait, square).
// The photo library reads them when its folder setting points at their folder
// (`--photo_library=resources/photos`).
void makePhotoArt(BundleWriter& out);

constexpr int kSamplePhotos = 12;

}  // namespace resgen
