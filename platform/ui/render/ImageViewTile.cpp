#include "platform/ui/render/ImageViewTile.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <typeinfo>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/DerivedImageCache.h"
#include "platform/ui/render/ContentModeLayout.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/ImageViewPlacement.h"
#include "platform/ui/render/PixelGrid.h"

namespace ui {

namespace {

const cairo_user_data_key_t kPixelsKey{};

// A bitmap drawn by `draw` over zeroed pixels that the drawing library takes for content, not
// for a surface it cleared itself: onto a surface it knows to be clear it composites by other
// arithmetic (its own rounding of a clip's cover), and a curve's edge would come out a level
// off what the same drawing gives on the screen.
ImagePtr drawnOnZeroedPixels(int width, int height, double scale, const std::function<void(GraphicsContext&)>& draw) {
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0 || width <= 0 || height <= 0) return nullptr;
    void* pixels = std::calloc(size_t(stride) * size_t(height), 1);
    if (!pixels) return nullptr;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPixelsKey, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(pixels);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    {
        GraphicsContext context(cr, scale);
        draw(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return Image::fromSurface(s, scale);
}

}  // namespace

bool drawnFromTile(ImageView& view, GraphicsContext& g, Rect bounds, const BezierPath& shape) {
    // The view draws its picture in its own bounds: while an animation resizes it, the painted
    // bounds are not those, and a tile kept by them would hold another drawing.
    if (typeid(view) != typeid(ImageView) || !view.clipsToBounds() || !view.layer().sublayers().empty() ||
        !view.subviews().empty() || view.activeTransition() || !g.drawsPlainly() || !(bounds == view.bounds()))
        return false;
    double scale = g.scale(), w = bounds.width(), h = bounds.height();
    if (w <= 0 || h <= 0 || !rectOnWholePixels(g, Rect(0, 0, w, h))) return false;
    // Animation frames are pictures of their own; a resizable one is drawn in parts, which a
    // tile would blend with each other before the screen.
    ImagePtr picture = view.displayedImage();
    if (!picture || picture->isResizable() || picture->isAnimated()) return false;
    Rect area = contentRect(view.contentMode(), picture->size(), bounds);
    AffineTransform drawing = g.ctm();
    drawing.tx -= bounds.x();
    drawing.ty -= bounds.y();
    double radius = view.layer().cornerRadius();
    bool resampled = !imagePlacement(*picture, area, drawing, scale).landsOnPixels;
    if (!resampled && !(radius > 0)) return false;  // drawn pixel for pixel already

    // The placement relative to the bounds, so a scrolled bounds origin is a tile of its own.
    Rect placement(area.x() - bounds.x(), area.y() - bounds.y(), area.width(), area.height());
    DerivedImageCache::Key key{int(std::lround(w * scale)), int(std::lround(h * scale)), scale, 0, placement, radius};
    ImagePtr tile = DerivedImageCache::shared()->imageFor(picture, key, [&] {
        return drawnOnZeroedPixels(key.pixelWidth, key.pixelHeight, scale, [&](GraphicsContext& c) {
            c.clipToPath(shape);
            c.translate(-bounds.x(), -bounds.y());
            view.drawPicture(c, picture);
        });
    });
    if (!tile) return false;
    g.drawImage(*tile, Rect(0, 0, w, h));
    return true;
}

}  // namespace ui
