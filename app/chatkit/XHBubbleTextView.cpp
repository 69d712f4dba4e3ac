#include "app/chatkit/XHBubbleTextView.h"

#include <algorithm>
#include <cmath>

#include "app/chatkit/XHMessageBubbleHelper.h"
#include "app/chatkit/XHPixelGrid.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/TextLayoutCache.h"

void XHBubbleTextView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect r = bounds().inset(textContainerInset());
    if (r.width() <= 0 || r.height() <= 0) return;
    ui::Rect area = r.insetBy(-kPictureMargin, -kPictureMargin);
    ui::Rect sight = context.clipBoundingBox().intersection(area);
    if (sight.isEmpty()) return;
    // One layout of the whole text for its size (kept for the next paint); whatever is drawn
    // draws the lines in sight from it, so a long text costs its lines in sight, not all of it.
    auto layout = ui::TextLayoutCache::forThisThread().layoutFor(effectiveText(), r.width(), r.height(), 0);
    double scale = context.scale();
    double bandPixels = kBandHeight * scale;
    if (!XHLandsOnWholePixels(context, area) || std::fabs(bandPixels - std::round(bandPixels)) > 1e-6) {
        // Scaled, turned or between pixels (while it moves): drawn afresh, not from pictures.
        context.drawTextLayout(*layout, r.origin, sight.y() - r.y() - kLineReach, sight.maxY() - r.y() + kLineReach);
        return;
    }
    auto helper = XHMessageBubbleHelper::sharedMessageBubbleHelper();
    const auto first = static_cast<long>(std::floor((sight.y() - area.y()) / kBandHeight));
    const auto last = static_cast<long>(std::ceil((sight.maxY() - area.y()) / kBandHeight));
    for (long band = std::max(0L, first); band < last; ++band) {
        const double top = double(band) * kBandHeight;
        if (top >= area.height()) break;
        ui::Rect piece(area.x(), area.y() + top, area.width(), std::min(kBandHeight, area.height() - top));
        ui::ImagePtr picture = helper->textPicture(layout, scale, top, [&] {
            return ui::Image::draw(piece.size, scale, [&](ui::GraphicsContext& g) {
                // Lines a little beyond the band too: their glyphs may reach into it.
                const double from = top - kPictureMargin - kLineReach, to = top + piece.height() + kLineReach;
                g.drawTextLayout(*layout, ui::Point{kPictureMargin, kPictureMargin - top}, from, to);
            });
        });
        if (picture) context.drawImage(*picture, piece);
    }
}
