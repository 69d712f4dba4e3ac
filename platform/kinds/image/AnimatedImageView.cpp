/*
 * Decodes bytes before touching the view, so a failed decode leaves the old picture, and reports
 * animation from either the picture or the base view.
 */
#include "platform/kinds/image/AnimatedImageView.h"

namespace kinds {

bool AnimatedImageView::setImageData(const fnd::Data& bytes, double scale) {
    auto image = ui::Image::fromData(bytes, scale);
    if (!image) return false;
    setImage(image);
    return true;
}

bool AnimatedImageView::isShowingAnimation() const {
    auto current = image();
    return (current && current->isAnimated()) || isAnimating();
}

}  // namespace kinds
