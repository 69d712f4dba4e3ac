/*
 * Passes the work to the image's own blur, or hands back the same object when neither radius nor
 * tint applies.
 */
#include "platform/kinds/image/ImageBlur.h"

namespace kinds {

ui::ImagePtr ImageBlur::blurredImage(const ui::ImagePtr& image, double radius, ui::Color tint) {
    if (!image) return nullptr;
    if (radius <= 0 && tint.isClear()) return image;
    return image->blurred(radius, tint.isClear() ? std::nullopt : std::optional<ui::Color>(tint));
}

}  // namespace kinds
