/*
 * Records a path as a list of elements and later replays it onto a Cairo context. The shape
 * builders are written in terms of the basic move, line, curve and arc calls, which append an
 * element and keep the current point up to date. Coordinates are stored as given; the transform in
 * force on the context applies at replay. Bounds are worked out from the recorded elements alone,
 * without Cairo.
 */
#include "platform/ui/graphics/BezierPath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Goes round from the top-left corner through the min and max edges, so a negative size gives the
// same outline as its normalised rectangle.
BezierPath BezierPath::rect(const Rect& r) {
    BezierPath p;
    p.moveTo({r.minX(), r.minY()});
    p.lineTo({r.maxX(), r.minY()});
    p.lineTo({r.maxX(), r.maxY()});
    p.lineTo({r.minX(), r.maxY()});
    p.close();
    return p;
}

BezierPath BezierPath::ovalInRect(const Rect& r) {
    // Four cubic quarter arcs; kappa puts the control points on the tangents.
    constexpr double k = 0.5522847498307936;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    BezierPath p;
    // Starts at the rightmost point and passes the bottom, left and top ones (y down). With rx =
    // 50 the control points lie about 27.6 from the axis.
    p.moveTo({cx + rx, cy});
    p.curveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.curveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.curveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.curveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.close();
    return p;
}

BezierPath BezierPath::roundedRect(const Rect& r, double radius) {
    // Half the shorter side is the most that fits: a 100 by 40 rectangle with radius 30 gets 20,
    // which makes its short ends semicircles.
    radius = std::clamp(radius, 0.0, std::min(std::fabs(r.width()), std::fabs(r.height())) / 2);
    if (radius <= 0) return rect(r);
    BezierPath p;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    p.moveTo({x0 + radius, y0});
    // No lineTo is needed for the straight edges: Cairo joins the current point to the start of
    // each arc with a line. Angle -pi/2 is the top, since y points down.
    p.addArc({x1 - radius, y0 + radius}, radius, -M_PI / 2, 0, true);
    p.addArc({x1 - radius, y1 - radius}, radius, 0, M_PI / 2, true);
    p.addArc({x0 + radius, y1 - radius}, radius, M_PI / 2, M_PI, true);
    p.addArc({x0 + radius, y0 + radius}, radius, M_PI, 3 * M_PI / 2, true);
    p.close();
    return p;
}

BezierPath BezierPath::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    BezierPath p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void BezierPath::moveTo(Point p) {
    elements_.push_back({Op::Move, {p, {}, {}}});
    current_ = p;
}

void BezierPath::lineTo(Point p) {
    elements_.push_back({Op::Line, {p, {}, {}}});
    current_ = p;
}

void BezierPath::curveTo(Point end, Point c1, Point c2) {
    // The end point comes first in the arguments but last in the element, the order cairo_curve_to
    // takes.
    elements_.push_back({Op::Curve, {c1, c2, end}});
    current_ = end;
}

void BezierPath::quadCurveTo(Point end, Point c) {
    // Cairo has only cubic curves, so the quadratic is raised to one with the same shape: each
    // control point lies two thirds of the way from an end to c. Start 0, control 3 and end 6 give
    // 2 and 4.
    Point s = current_;
    Point c1{s.x + 2.0 / 3 * (c.x - s.x), s.y + 2.0 / 3 * (c.y - s.y)};
    Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
    curveTo(end, c1, c2);
}

void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Element e{Op::Arc, {center, {}, {}}};
    e.radius = radius;
    e.start = startAngle;
    e.end = endAngle;
    e.clockwise = clockwise;
    elements_.push_back(e);
    // The pen rests at the end angle, where a following quadCurveTo begins.
    current_ = {center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
}

void BezierPath::appendPath(const BezierPath& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    current_ = other.current_;
}

void BezierPath::close() { elements_.push_back({Op::Close, {}}); }

Rect BezierPath::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        // The first point sets the box, so (0, 0) is not included unless the path goes there.
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const auto& e : elements_) {
        switch (e.op) {
            case Op::Move:
            case Op::Line: add(e.p[0]); break;
            case Op::Curve: add(e.p[0]); add(e.p[1]); add(e.p[2]); break;
            case Op::Arc:
                // The whole circle counts, however short the arc, so the box may be larger than
                // the drawn shape. Line width is not included.
                add({e.p[0].x - e.radius, e.p[0].y - e.radius});
                add({e.p[0].x + e.radius, e.p[0].y + e.radius});
                break;
            case Op::Close: break;
        }
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

// Adds to whatever path the context already holds; callers start with cairo_new_path when they
// want this one alone.
void BezierPath::addTo(cairo_t* cr) const {
    for (const auto& e : elements_) {
        switch (e.op) {
            case Op::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
            case Op::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
            case Op::Curve: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
            case Op::Arc:
                // cairo_arc runs towards increasing angles, which looks clockwise with y down; the
                // negative variant runs the other way.
                if (e.clockwise)
                    cairo_arc(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
                else
                    cairo_arc_negative(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
                break;
            case Op::Close: cairo_close_path(cr); break;
        }
    }
}

}  // namespace ui
