#pragma once

#include <vector>

#include "platform/ui/geometry/Geometry.h"

typedef struct _cairo cairo_t;

namespace ui {

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

// A path in points, replayed onto a Cairo context when filled, stroked or used as a clip.
class BezierPath {
public:
    enum class Op { Move, Line, Curve, Arc, Close };
    struct Element {
        Op op;
        Point p[3];
        double radius = 0, start = 0, end = 0;
        bool clockwise = true;
    };

    BezierPath() = default;
    static BezierPath rect(const Rect& r);
    static BezierPath ovalInRect(const Rect& r);
    static BezierPath roundedRect(const Rect& r, double cornerRadius);
    static BezierPath arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point end, Point control1, Point control2);
    void quadCurveTo(Point end, Point control);
    // Angles in radians; clockwise in the flipped (y down) coordinates like the platform.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void appendPath(const BezierPath& other);
    void close();
    void removeAllPoints() { elements_.clear(); }

    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) { lineWidth_ = w; }
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin j) { lineJoin_ = j; }
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap c) { lineCap_ = c; }
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool v) { evenOdd_ = v; }

    bool isEmpty() const { return elements_.empty(); }
    Point currentPoint() const { return current_; }
    const std::vector<Element>& elements() const { return elements_; }
    Rect bounds() const;  // of the control points (arcs by their boxes)
    // Replays the path onto a Cairo context (no stroke or fill).
    void addTo(cairo_t* cr) const;

private:
    std::vector<Element> elements_;
    Point current_;
    double lineWidth_ = 1;
    LineJoin lineJoin_ = LineJoin::Miter;
    LineCap lineCap_ = LineCap::Butt;
    bool evenOdd_ = false;
};

}  // namespace ui
