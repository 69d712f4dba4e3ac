/*
 * Supplies the decoders' pixel limits, with the struct's defaults standing in for settings that
 * are absent or out of range.
 */
#include "platform/ui/image/DecodeLimits.h"

#include "platform/foundation/Settings.h"

namespace ui {

DecodeLimits DecodeLimits::current() {
    DecodeLimits limits;
    auto settings = fnd::Settings::shared();
    double frame = settings->getDouble("image_max_frame_pixels", double(limits.maxFramePixels));
    double total = settings->getDouble("image_max_total_pixels", double(limits.maxTotalPixels));
    if (frame >= 1 && frame < 1e15) limits.maxFramePixels = uint64_t(frame);
    if (total >= 1 && total < 1e15) limits.maxTotalPixels = uint64_t(total);
    return limits;
}

bool DecodeLimits::allowsFrame(int64_t width, int64_t height) const {
    // Both sides are bounded before they are multiplied, so the product stays at or below 16384 *
    // 16384, far inside uint64_t.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           uint64_t(width) * uint64_t(height) <= maxFramePixels;
}

}  // namespace ui
