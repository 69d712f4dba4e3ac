/*
 * Loads the file at the given path as a picture, returning null for a missing or empty path
 * without trying to load.
 */
#include "app/chatkit/XHMessageVideoConverPhotoFactory.h"

#include "app/chatkit/XHImageUtility.h"

ui::ImagePtr XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(const std::optional<std::string>& videoPath) {
    if (!videoPath || videoPath->empty()) return nullptr;
    return XHImageUtility::fastImageWithContentsOfFile(*videoPath);
}
