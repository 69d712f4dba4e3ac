#include "platform/ui/render/Renderer.h"

#include <cairo.h>

#include <cmath>
#include <typeinfo>

#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/layer/BasicAnimation.h"
#include "platform/ui/view/View.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/render/BackgroundFill.h"
#include "platform/ui/render/ContentModeLayout.h"
#include "platform/ui/render/ImageViewTile.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/ImageViewPlacement.h"
#include "platform/ui/render/PixelGrid.h"

namespace ui {

namespace {

constexpr uint32_t kFlipFromLeft = 1, kFlipFromRight = 2, kCrossDissolve = 5;

double screenScale(double scale) { return scale > 0 ? scale : Screen::mainScreen()->scale(); }

BezierPath layerShape(const View& view, Size size) {
    return BezierPath::roundedRect(Rect(Point{}, size), view.layer().cornerRadius());
}

void paintSubviews(View& view, GraphicsContext& g, const std::optional<TransitionState>& transition) {
    if (!transition) {
        for (auto& sub : std::vector<std::shared_ptr<View>>(view.subviews())) Renderer::paint(*sub, g);
        return;
    }
    double p = transition->progress;
    auto from = transition->fromView.lock();
    Rect b = view.bounds();
    if (transition->kind == kFlipFromLeft || transition->kind == kFlipFromRight) {
        // The first half turns the old face away, the second half brings the new one in.
        double squeeze = std::fabs(std::cos(M_PI * p));
        g.saveState();
        g.translate(b.midX(), b.midY());
        g.scaleBy(std::max(squeeze, 1e-3), 1);
        g.translate(-b.midX(), -b.midY());
        if (p < 0.5 && from) {
            Renderer::paint(*from, g);
        } else if (p >= 0.5) {
            for (auto& sub : std::vector<std::shared_ptr<View>>(view.subviews())) Renderer::paint(*sub, g);
        }
        g.restoreState();
        return;
    }
    if (transition->kind == kCrossDissolve && from) {
        cairo_push_group(g.cairo());
        Renderer::paint(*from, g);
        cairo_pop_group_to_source(g.cairo());
        cairo_paint_with_alpha(g.cairo(), 1 - p);
        cairo_push_group(g.cairo());
        for (auto& sub : std::vector<std::shared_ptr<View>>(view.subviews())) Renderer::paint(*sub, g);
        cairo_pop_group_to_source(g.cairo());
        cairo_paint_with_alpha(g.cairo(), p);
        return;
    }
    for (auto& sub : std::vector<std::shared_ptr<View>>(view.subviews())) Renderer::paint(*sub, g);
}

// A picture clipped to rounded corners costs most where the clip changes nothing: every pixel
// between the corners is wholly inside. A plain image view (nothing but its picture in it) is
// drawn in pieces instead: the bands between the corners clipped to rects on whole pixels,
// which need no mask, and only the four corner squares through the rounded path. Each pixel
// gets exactly what the one clipped drawing gives it: full cover inside, the path's cover (the
// same path at the same place) in the corners. False where the pieces would not fall on whole
// pixels; the caller then clips once.
bool drawnInPieces(View& view, GraphicsContext& g, Rect bounds, const BezierPath& shape) {
    if (typeid(view) != typeid(ImageView) || !view.layer().sublayers().empty() || !view.subviews().empty() ||
        view.activeTransition())
        return false;
    double scale = g.scale(), w = bounds.width(), h = bounds.height(), r = view.layer().cornerRadius();
    if (!rectOnWholePixels(g, Rect(0, 0, w, h))) return false;
    // Each piece resamples a picture that does not land pixel for pixel in its own way.
    auto* imageView = static_cast<ImageView*>(&view);
    if (ImagePtr image = imageView->displayedImage()) {
        Rect area = contentRect(view.contentMode(), image->size(), view.bounds());
        AffineTransform drawing = g.ctm();
        drawing.tx -= bounds.x();
        drawing.ty -= bounds.y();
        if (!imagePlacement(*image, area, drawing, scale).landsOnPixels) return false;
    }
    // The corner squares, out to whole pixels.
    double c = std::ceil(r * scale - 1e-9) / scale;
    if (!(r > 0) || 2 * c >= w || 2 * c >= h) return false;
    auto drawClipped = [&](Rect piece, bool throughShape) {
        g.saveState();
        if (throughShape) g.clipToPath(shape);
        g.clipToRect(piece);
        g.translate(-bounds.x(), -bounds.y());
        view.drawRect(g, bounds);
        g.restoreState();
    };
    drawClipped(Rect(c, 0, w - 2 * c, h), false);
    drawClipped(Rect(0, c, c, h - 2 * c), false);
    drawClipped(Rect(w - c, c, c, h - 2 * c), false);
    for (Point corner : {Point{0, 0}, Point{w - c, 0}, Point{0, h - c}, Point{w - c, h - c}})
        drawClipped(Rect(corner.x, corner.y, c, c), true);
    return true;
}

// A translucent view is painted as a whole and then faded, so overlapping subviews do not
// show through each other.
void paintContentsWithOpacity(View& view, GraphicsContext& g, double opacity) {
    if (opacity < 1) {
        cairo_push_group(g.cairo());
        Renderer::paintContents(view, g);
        cairo_pop_group_to_source(g.cairo());
        cairo_paint_with_alpha(g.cairo(), opacity);
    } else {
        Renderer::paintContents(view, g);
    }
}

}  // namespace

void Renderer::paintContents(View& view, GraphicsContext& g) {
    ViewPresentation p = view.presentation();
    Size size = p.bounds.size;
    const Layer& layer = view.layer();
    BezierPath shape = layerShape(view, size);

    if (!p.backgroundColor.isClear()) {
        g.saveState();
        if (layer.shadowOpacity() > 0 && !layer.shadowColor().isClear())
            g.setShadow(layer.shadowOffset(), layer.shadowRadius(), layer.shadowColor().withAlpha(layer.shadowColor().a * layer.shadowOpacity()));
        g.setFillColor(p.backgroundColor);
        fillBackground(view, g, size, shape);
        g.restoreState();
    }

    bool inPieces = view.clipsToBounds() && layer.cornerRadius() > 0 && view.hasCustomDrawing() &&
                    drawnInPieces(view, g, p.bounds, shape);
    bool fromTile = !inPieces && typeid(view) == typeid(ImageView) &&
                    drawnFromTile(static_cast<ImageView&>(view), g, p.bounds, shape);
    g.saveState();
    if (view.clipsToBounds()) g.clipToPath(shape);
    g.translate(-p.bounds.origin.x, -p.bounds.origin.y);
    if (view.hasCustomDrawing() && !inPieces && !fromTile) {
        g.saveState();
        view.drawRect(g, p.bounds);
        g.restoreState();
    }
    for (auto& sublayer : std::vector<std::shared_ptr<LayerBase>>(layer.sublayers())) {
        if (sublayer->isHidden()) continue;
        g.saveState();
        sublayer->draw(g);
        g.restoreState();
    }
    paintSubviews(view, g, view.activeTransition());
    g.restoreState();

    if (layer.borderWidth() > 0 && !layer.borderColor().isClear()) {
        // The border lies inside the bounds, above the content.
        double w = layer.borderWidth();
        BezierPath border = BezierPath::roundedRect(Rect(w / 2, w / 2, size.width - w, size.height - w),
                                                    std::max(0.0, layer.cornerRadius() - w / 2));
        border.setLineWidth(w);
        g.saveState();
        g.setStrokeColor(layer.borderColor());
        g.strokePath(border);
        g.restoreState();
    }
    view.clearNeedsDisplay();
}

void Renderer::paint(View& view, GraphicsContext& g) {
    if (view.isHidden()) return;
    ViewPresentation p = view.presentation();
    LayerAnimationEffect effect = evaluateAnimations(view.layer().animations(), p.alpha, mediaTime());
    double opacity = effect.opacity ? *effect.opacity : p.alpha;
    if (opacity <= 0) return;
    Size size = p.bounds.size;

    g.saveState();
    g.translate(p.center.x, p.center.y);
    if (!p.transform.isIdentity()) g.concat(p.transform);
    if (effect.rotation != 0) g.rotate(effect.rotation);
    if (effect.scale != 1) g.scaleBy(effect.scale, effect.scale);
    g.translate(-size.width / 2, -size.height / 2);
    paintContentsWithOpacity(view, g, opacity);
    g.restoreState();
}

ImagePtr Renderer::render(View& view, double scale) {
    view.layoutIfNeeded();
    Size size = view.bounds().size;
    return Image::draw(size, screenScale(scale), [&](GraphicsContext& g) {
        if (view.isHidden()) return;
        ViewPresentation p = view.presentation();
        double opacity = p.alpha;
        if (opacity <= 0) return;
        paintContentsWithOpacity(view, g, opacity);
    });
}

ImagePtr Renderer::renderScreen(double scale) {
    auto screen = Screen::mainScreen();
    auto windows = Application::shared()->windows();
    return Image::draw(screen->size(), screenScale(scale), [&](GraphicsContext& g) {
        for (auto& w : windows) {
            w->layoutIfNeeded();
            paint(*w, g);
        }
    });
}

bool Renderer::writePNG(View& view, const std::string& path, double scale) {
    ImagePtr image = render(view, scale);
    return image && image->writePNG(path);
}

}  // namespace ui
