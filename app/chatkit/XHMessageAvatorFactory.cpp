/*
 * Rounds avatar pictures by redrawing them through a clip path: one method turns a shape number
 * into a radius, the other draws with it.
 */
#include "app/chatkit/XHMessageAvatorFactory.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"

ui::ImagePtr XHMessageAvatorFactory::avatarImageNamed(const ui::ImagePtr& image, int64_t messageAvatorType) {
    if (!image || messageAvatorType == XHMessageAvatorTypeNormal) return image;
    double radius = 0;  // unknown shapes round with the default
    if (messageAvatorType == XHMessageAvatorTypeRounded) radius = 8;
    // A 100 by 60 picture gets 50 here, which the drawing cuts to 30, half its height.
    if (messageAvatorType == XHMessageAvatorTypeCircle) radius = image->size().width / 2;
    return createRoundedWithRadius(image, radius);
}

ui::ImagePtr XHMessageAvatorFactory::createRoundedWithRadius(const ui::ImagePtr& image, double radius) {
    if (!image) return nullptr;
    double r = radius == 0 ? 8 : radius;
    // Sizes are floored, so a picture less than one point wide or high gives null.
    double w = std::floor(image->size().width);
    double h = std::floor(image->size().height);
    if (w <= 0 || h <= 0) return nullptr;
    ui::Rect box(0, 0, w, h);
    return ui::Image::draw({w, h}, 1, [&](ui::GraphicsContext& g) {
        // Corners never overlap: a radius past half a side becomes half that side.
        g.clipToPath(ui::BezierPath::roundedRect(box, std::min({r, w / 2, h / 2})));
        g.drawImage(*image, box);
    });
}
