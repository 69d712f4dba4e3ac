/*
 * Draws the session's newest frame into the layer's box through a cairo surface that reads the
 * pixel bytes without copying them. The pixels therefore stay locked until the surface is gone.
 */
#include "platform/media/capture/CaptureVideoPreviewLayer.h"

#include <algorithm>
#include <cairo.h>

#include "platform/ui/graphics/GraphicsContext.h"

namespace media {

void CaptureVideoPreviewLayer::draw(ui::GraphicsContext& context) {
    if (isHidden() || !session_) return;
    auto frame = session_->latestFrame();
    ui::Rect box = this->frame();
    if (!frame || !frame->imageBuffer || box.width() <= 0 || box.height() <= 0) return;
    PixelBuffer& pixels = *frame->imageBuffer;
    // baseAddress() is null without a lock.
    pixels.lockBaseAddress();
    // The frame's bytes are BGRA with an unused alpha: an opaque RGB24 surface reads them as they are.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(pixels.baseAddress()), CAIRO_FORMAT_RGB24, pixels.width(), pixels.height(),
        int(pixels.bytesPerRow()));
    auto image = std::make_shared<ui::Image>(
        std::shared_ptr<cairo_surface_t>(cairo_surface_reference(surface), cairo_surface_destroy), 1);
    double w = pixels.width(), h = pixels.height();
    ui::Rect target = box;
    if (gravity_ != kLayerVideoGravityResize) {
        double sx = box.width() / w, sy = box.height() / h;
        // A 1280x720 frame in a 320x480 box has scales 0.25 and 0.67. The smaller shows it whole
        // at 320x180, 150 below the top; the larger fills the box at 853x480 and is cut at the
        // sides.
        double s = gravity_ == kLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
        target = ui::Rect(box.x() + (box.width() - w * s) / 2, box.y() + (box.height() - h * s) / 2, w * s, h * s);
    }
    context.saveState();
    context.clipToRect(box);
    context.drawImage(*image, target);
    context.restoreState();
    // Both references to the surface go before the unlock, since it points into the pixels.
    image.reset();
    cairo_surface_destroy(surface);
    pixels.unlockBaseAddress();
}

}  // namespace media
