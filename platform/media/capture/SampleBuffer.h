#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/image/Image.h"

namespace media {

// 'BGRA': 32 bits a pixel, blue first in memory, the last byte unused as alpha.
inline constexpr uint32_t kPixelFormatType_32BGRA = 0x42475241;

// The pixels of one video frame. The bytes may be read only while the base address is locked
// (a frame's memory is reused by the camera once every lock is gone).
class PixelBuffer {
public:
    PixelBuffer(int width, int height, size_t bytesPerRow, std::vector<uint8_t> bytes)
        : width_(width), height_(height), bytesPerRow_(bytesPerRow), bytes_(std::move(bytes)) {}

    // A frame of a picture's pixels (BGRA).
    static std::shared_ptr<PixelBuffer> fromImage(const ui::Image& image);

    int width() const { return width_; }
    int height() const { return height_; }
    size_t bytesPerRow() const { return bytesPerRow_; }
    uint32_t pixelFormatType() const { return kPixelFormatType_32BGRA; }

    void lockBaseAddress();
    void unlockBaseAddress();
    int lockCount() const;
    // Nothing while not locked.
    const uint8_t* baseAddress() const;

private:
    int width_;
    int height_;
    size_t bytesPerRow_;
    std::vector<uint8_t> bytes_;
    mutable std::mutex mutex_;
    int locks_ = 0;
};

// One frame handed out by a video data output: its pixels and its presentation time.
struct SampleBuffer {
    std::shared_ptr<PixelBuffer> imageBuffer;
    double presentationTime = 0;
};

using SampleBufferPtr = std::shared_ptr<const SampleBuffer>;

}  // namespace media
