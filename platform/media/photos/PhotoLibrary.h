#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/photos/MediaItem.h"
#include "platform/ui/image/Image.h"

namespace media {

// The device's photo library: the pictures (png, jpg, jpeg, gif) and movies (mp4, mov) of a
// folder, by name order. The folder is the setting "photo_library" unless a test sets one;
// without a readable folder the library is unavailable.
class PhotoLibrary {
public:
    static std::shared_ptr<PhotoLibrary> shared();

    std::string folder() const;
    void setFolder(std::string folder) { folder_ = std::move(folder); }

    bool isAvailable() const;
    // A new device's library: makes `folder` and copies the bundle's sample photos
    // (resources/photos) into it, unless the folder exists already (a device that was used
    // keeps what its library holds). An error when the folder cannot be made.
    static fnd::MaybeError prepareDeviceLibrary(const std::string& folder);
    // Read afresh on each call, so pictures added to the folder show up.
    std::vector<MediaItem> items() const;
    std::vector<MediaItem> items(const std::vector<std::string>& mediaTypes) const;
    // The picture of an entry (a movie's first frame is not decoded: nothing).
    static ui::ImagePtr imageOf(const MediaItem& item);

private:
    std::optional<std::string> folder_;
};

}  // namespace media
