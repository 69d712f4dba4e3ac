#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/backend/messaging/TypedMessage.h"

namespace backend {

// The "metaData" a sender puts into "_qzfile": for an image its width, height, size and
// format (the file name's extension); for audio and video its duration in seconds, size
// and format; for any other file its size.
class AttachmentMetadata {
public:
    static fnd::Dictionary forFile(MediaType type, const std::string& fileName, const fnd::Data& bytes);

    // Pixel size from a PNG, JPEG or GIF header; nothing for other bytes.
    static std::optional<std::pair<uint32_t, uint32_t>> imageSize(const fnd::Data& bytes);
    // Playing time of a WAV, MP3 or ADTS AAC file; 0 for other bytes.
    static double audioDuration(const fnd::Data& bytes);
    static std::string extensionOf(const std::string& fileName);
};

}  // namespace backend
