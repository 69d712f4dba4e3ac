#include "platform/ui/widgets/ImageViewPlacement.h"

#include <cmath>

#include "platform/ui/image/Image.h"

namespace ui {

ImagePlacement imagePlacement(const Image& image, Rect area, const AffineTransform& t, double scale) {
    // Only where the context does not scale or turn: there the copy lands pixel for pixel.
    if (!(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0)) return {};
    double pw = std::round(area.size.width * scale), ph = std::round(area.size.height * scale);
    if (pw < 1 || ph < 1) return {};
    double sourcePixels = double(image.pixelWidth()) * double(image.pixelHeight());
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    bool onPixels = whole(area.size.width * scale) && whole(area.size.height * scale) &&
                    whole((t.tx + area.x()) * scale) && whole((t.ty + area.y()) * scale);
    bool sameSize = pw == image.pixelWidth() && ph == image.pixelHeight();
    if (image.isResizable()) {
        // Caps and middle are drawn piece by piece: worth keeping whole where the copy covers
        // exactly the pixels the pieces would.
        return {onPixels, onPixels};
    }
    if (pw * ph * 1.5 <= sourcePixels) return {true, onPixels};  // clearly larger: shrunk once
    // Drawn as it is where it needs no resampling, lands between pixels or grows a lot.
    if (!onPixels || sameSize || pw * ph > 1.5 * sourcePixels) return {false, onPixels && sameSize};
    return {true, true};
}

}  // namespace ui
