#pragma once

#include <string>

namespace media {

// Uniform type names of picked media.
inline constexpr const char* kMediaTypeImage = "public.image";
inline constexpr const char* kMediaTypeMovie = "public.movie";

// One entry of the photo library: a picture or a movie file.
struct MediaItem {
    std::string path;
    std::string mediaType = kMediaTypeImage;
    bool isMovie() const { return mediaType == kMediaTypeMovie; }
};

}  // namespace media
