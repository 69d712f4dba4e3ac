#include "platform/ui/render/BackgroundFill.h"

#include <cairo.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/view/View.h"
#include "platform/ui/render/PixelGrid.h"

namespace ui {

namespace {

constexpr int kDepth = 4;  // clear containers looked through (a table, its cell, the cell's content)

// The context's pixel grid: a translation by whole pixels, nothing else.
struct Grid {
    AffineTransform ctm;
    double scale = 1;
    bool holds(const Rect& r) const {
        return onWholePixels((ctm.tx + r.x()) * scale) && onWholePixels((ctm.ty + r.y()) * scale) &&
               onWholePixels(r.width() * scale) && onWholePixels(r.height() * scale);
    }
    double cornerSquare(double radius) const { return std::ceil(radius * scale - 1e-9) / scale; }
};

// Where a rect with rounded corners covers every pixel wholly: the cross between its corner
// squares (the whole rect without corners); nothing where the corners meet.
std::vector<Rect> wholeCover(const Rect& r, double radius, const Grid& grid) {
    if (!(radius > 0)) return {r};
    double c = grid.cornerSquare(radius);
    if (2 * c >= r.width() || 2 * c >= r.height()) return {};
    return {Rect(r.x() + c, r.y(), r.width() - 2 * c, r.height()), Rect(r.x(), r.y() + c, r.width(), r.height() - 2 * c)};
}

std::vector<Rect> intersected(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    std::vector<Rect> out;
    for (const Rect& x : a)
        for (const Rect& y : b) {
            Rect i = x.intersection(y);
            if (!i.isEmpty()) out.push_back(i);
        }
    return out;
}

void subtract(std::vector<Rect>& region, const Rect& hole) {
    std::vector<Rect> out;
    for (const Rect& r : region) {
        Rect i = r.intersection(hole);
        if (i.isEmpty()) {
            out.push_back(r);
            continue;
        }
        if (i.y() > r.y()) out.push_back(Rect(r.x(), r.y(), r.width(), i.y() - r.y()));
        if (i.maxY() < r.maxY()) out.push_back(Rect(r.x(), i.maxY(), r.width(), r.maxY() - i.maxY()));
        if (i.x() > r.x()) out.push_back(Rect(r.x(), i.y(), i.x() - r.x(), i.height()));
        if (i.maxX() < r.maxX()) out.push_back(Rect(i.maxX(), i.y(), r.maxX() - i.maxX(), i.height()));
    }
    region = std::move(out);
}

// The rects (in the filled view's layer space) that opaque backgrounds inside `container` paint
// over wholly. `offset` places the container's bounds space there; `within` is where the
// containers' clips let every pixel through.
void collectCover(const View& container, Point offset, const std::vector<Rect>& within, const Grid& grid, int depth,
                  std::vector<Rect>& cover) {
    if (container.activeTransition()) return;  // its subviews are turned or faded
    for (const auto& sub : container.subviews()) {
        // Only a view at rest counts: one that an animation moves, turns or fades may be
        // elsewhere by the time it is painted.
        if (sub->isHidden() || !sub->layer().animations().empty()) continue;
        ViewPresentation p = sub->presentation();
        if (p.alpha < 1 || sub->alpha() < 1 || !p.transform.isIdentity() || !sub->transform().isIdentity() ||
            !(p.bounds == sub->bounds()) || !(p.center == sub->center()))
            continue;
        Size size = p.bounds.size;
        Rect frame(offset.x + p.center.x - size.width / 2, offset.y + p.center.y - size.height / 2, size.width, size.height);
        if (!grid.holds(frame)) continue;
        double radius = sub->layer().cornerRadius();
        if (p.backgroundColor.a >= 1 && sub->backgroundColor().a >= 1) {
            for (const Rect& r : intersected(wholeCover(frame, radius, grid), within)) cover.push_back(r);
            continue;
        }
        if (depth + 1 >= kDepth) continue;
        std::vector<Rect> inner = sub->clipsToBounds() ? intersected(wholeCover(frame, radius, grid), within) : within;
        if (inner.empty()) continue;
        collectCover(*sub, Point{frame.x() - p.bounds.x(), frame.y() - p.bounds.y()}, inner, grid, depth + 1, cover);
    }
}

// Every clip on the context is a set of rects on whole pixels: each pixel is either drawn or
// not, so what is left out beneath an opaque fill cannot show through a clip's soft edge.
bool clipsOnWholePixels(GraphicsContext& g) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(g.cairo());
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(list);
    return whole;
}

void fillRects(GraphicsContext& g, const std::vector<Rect>& rects) {
    if (rects.empty()) return;
    BezierPath path;
    for (const Rect& r : rects) path.appendPath(BezierPath::rect(r));
    g.fillPath(path);
}

}  // namespace

std::vector<Rect> coverInside(const View& view, GraphicsContext& g, Size size) {
    AffineTransform t = g.ctm();
    Grid grid{t, g.scale()};
    Rect whole(0, 0, size.width, size.height);
    if (!(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0) || !grid.holds(whole) || view.subviews().empty() ||
        !clipsOnWholePixels(g))
        return {};
    const double far = std::numeric_limits<double>::max() / 4;
    std::vector<Rect> within = view.clipsToBounds() ? wholeCover(whole, view.layer().cornerRadius(), grid)
                                                    : std::vector<Rect>{Rect(-far, -far, 2 * far, 2 * far)};
    std::vector<Rect> cover;
    ViewPresentation p = view.presentation();
    collectCover(view, Point{-p.bounds.x(), -p.bounds.y()}, within, grid, 0, cover);
    return cover;
}

void fillBackground(View& view, GraphicsContext& g, Size size, const BezierPath& shape) {
    AffineTransform t = g.ctm();
    Grid grid{t, g.scale()};
    Rect whole(0, 0, size.width, size.height);
    double radius = view.layer().cornerRadius();
    if (!g.drawsPlainly() || !(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0) || !grid.holds(whole)) {
        g.fillPath(shape);
        return;
    }
    // The bands between the corners, and the corner squares still to go through the path.
    std::vector<Rect> bands = {whole}, corners;
    if (radius > 0) {
        double c = grid.cornerSquare(radius);
        if (2 * c >= size.width || 2 * c >= size.height) {
            g.fillPath(shape);
            return;
        }
        double w = size.width, h = size.height;
        bands = {Rect(c, 0, w - 2 * c, h), Rect(0, c, c, h - 2 * c), Rect(w - c, c, c, h - 2 * c)};
        corners = {Rect(0, 0, c, c), Rect(w - c, 0, c, c), Rect(0, h - c, c, c), Rect(w - c, h - c, c, c)};
    }
    for (const Rect& hole : coverInside(view, g, size)) subtract(bands, hole);
    fillRects(g, bands);
    for (const Rect& corner : corners) {
        g.saveState();
        g.clipToRect(corner);
        g.fillPath(shape);
        g.restoreState();
    }
}

}  // namespace ui
