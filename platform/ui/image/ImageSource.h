#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/image/Image.h"

namespace ui {

// A decoded picture file seen frame by frame, with each frame's GIF properties.
class ImageSource {
public:
    struct GifProperties {
        double delayTime = 0;           // seconds; stored delays under 0.02 s read 0.1
        double unclampedDelayTime = 0;  // seconds, as stored
    };

    // Nothing when the bytes are not a picture this platform decodes.
    static std::shared_ptr<ImageSource> createWithData(const fnd::Data& bytes);
    // A local file ("file://" URL or a path); other schemes make no source.
    static std::shared_ptr<ImageSource> createWithURL(const std::string& url);

    size_t count() const { return frames_.size(); }
    ImagePtr imageAtIndex(size_t index) const { return index < frames_.size() ? frames_[index] : nullptr; }
    // None for frames without GIF properties (and for pictures that are not GIFs).
    std::optional<GifProperties> gifPropertiesAtIndex(size_t index) const;

private:
    std::vector<ImagePtr> frames_;
    std::vector<std::optional<int>> delays_;  // hundredths of a second, per frame
};

}  // namespace ui
