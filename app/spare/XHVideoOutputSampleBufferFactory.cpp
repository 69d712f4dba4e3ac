/*
 * Copies a frame's pixels into a new cairo surface and wraps that in an image. The pixel buffer
 * stays locked from before its address is read until the copy is done, and both ways out after the
 * lock release it.
 */
#include "app/spare/XHVideoOutputSampleBufferFactory.h"

#include <cairo.h>
#include <cstring>

#include "platform/foundation/Log.h"

ui::ImagePtr XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(const media::SampleBufferPtr& sampleBuffer) {
    if (!sampleBuffer || !sampleBuffer->imageBuffer) return nullptr;
    media::PixelBuffer& pixels = *sampleBuffer->imageBuffer;
    pixels.lockBaseAddress();
    size_t bytesPerRow = pixels.bytesPerRow();
    int width = pixels.width();
    int height = pixels.height();
    const uint8_t* base = pixels.baseAddress();
    // BGRA memory is cairo's ARGB32 on this byte order; the alpha byte is skipped (opaque).
    cairo_surface_t* surface = width > 0 && height > 0 && base && bytesPerRow >= size_t(width) * 4
                                   ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)
                                   : nullptr;
    // On failure cairo returns an error surface rather than null, so the status has to be checked
    // and that surface destroyed too.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface) cairo_surface_destroy(surface);
        fnd::Log::line("CGColorSpaceCreateDeviceRGB failure");
        pixels.unlockBaseAddress();
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    size_t outStride = size_t(cairo_image_surface_get_stride(surface));
    // The two strides may differ through row padding, so each row is copied alone and only its
    // width * 4 pixel bytes are taken.
    for (int row = 0; row < height; ++row) {
        unsigned char* dst = out + row * outStride;
        std::memcpy(dst, base + row * bytesPerRow, size_t(width) * 4);
        for (int x = 0; x < width; ++x) dst[x * 4 + 3] = 0xFF;
    }
    cairo_surface_mark_dirty(surface);
    pixels.unlockBaseAddress();
    return ui::Image::fromSurface(surface, 1);
}
