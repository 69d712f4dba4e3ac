#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/photos/MediaItem.h"
#include "platform/ui/image/Image.h"

namespace media {

// The device's camera. There is none unless a test installs a picture source or the setting
// "camera_source" names a picture file (each shot then takes that picture).
class Camera {
public:
    using Source = std::function<ui::ImagePtr()>;

    static std::shared_ptr<Camera> shared();

    bool isAvailable() const;
    void setSource(Source source) { source_ = std::move(source); }
    // A movie the camera records (a file path); none by default.
    void setMovieSource(std::optional<std::string> path) { movie_ = std::move(path); }
    bool canRecordMovies() const { return movie_.has_value(); }

    // Nothing when there is no camera or the source gives nothing.
    ui::ImagePtr takePicture() const;
    std::optional<MediaItem> recordMovie() const;

private:
    Source source_;
    std::optional<std::string> movie_;
};

}  // namespace media
