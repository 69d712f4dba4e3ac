/*
 * Copies an image's pixels into a buffer of their own, so a frame stays as it was when the image
 * changes. Readers bracket their access with lockBaseAddress() and unlockBaseAddress().
 */
#include "platform/media/capture/SampleBuffer.h"

#include <cairo.h>
#include <cstring>

namespace media {

std::shared_ptr<PixelBuffer> PixelBuffer::fromImage(const ui::Image& image) {
    cairo_surface_t* surface = image.surface();
    if (!surface) return nullptr;
    // Finishes pending drawing before the bytes are read directly.
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return nullptr;
    // Cairo's ARGB32 is native-endian: on a little-endian machine the bytes are B, G, R, A.
    std::vector<uint8_t> bytes(size_t(stride) * size_t(height));
    std::memcpy(bytes.data(), data, bytes.size());
    // The stride is kept and can exceed four bytes per pixel of width, so rows are stepped by
    // bytesPerRow().
    return std::make_shared<PixelBuffer>(width, height, size_t(stride), std::move(bytes));
}

void PixelBuffer::lockBaseAddress() {
    std::lock_guard lock(mutex_);
    ++locks_;
}

void PixelBuffer::unlockBaseAddress() {
    std::lock_guard lock(mutex_);
    // Locks nest, and an unlock without a lock is ignored, so the count never goes below zero.
    if (locks_ > 0) --locks_;
}

int PixelBuffer::lockCount() const {
    std::lock_guard lock(mutex_);
    return locks_;
}

const uint8_t* PixelBuffer::baseAddress() const {
    std::lock_guard lock(mutex_);
    return locks_ > 0 ? bytes_.data() : nullptr;
}

}  // namespace media
