/*
 * Stands in for a device camera: a picture comes from the installed source or else from the file
 * named in the settings, and a movie from a stored path.
 */
#include "platform/media/photos/Camera.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace media {

std::shared_ptr<Camera> Camera::shared() { return fnd::Singletons::shared<Camera>(); }

bool Camera::isAvailable() const {
    // An installed source counts as a camera even if it later returns no picture.
    if (source_) return true;
    std::string file = fnd::Settings::shared()->path("camera_source");
    return !file.empty() && fnd::paths::fileExists(file);
}

ui::ImagePtr Camera::takePicture() const {
    if (source_) return source_();
    std::string file = fnd::Settings::shared()->path("camera_source");
    if (file.empty()) return nullptr;
    return ui::Image::fromFile(file);
}

std::optional<MediaItem> Camera::recordMovie() const {
    if (!isAvailable() || !movie_) return std::nullopt;
    return MediaItem{*movie_, kMediaTypeMovie};
}

}  // namespace media
