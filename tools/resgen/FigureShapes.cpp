/*
 * Draws vector parts of figures straight into the caller's graphics context. Sizes and positions
 * are multiplied by the side `s`, line widths included, so a shape keeps its proportions at any
 * size. Most parts follow one pattern: build a path, fill it with a gradient, then stroke a darker
 * edge over the fill. Shapes that turn the canvas restore it afterwards, but the stroke and fill
 * colours set by the others stay changed for whatever is drawn next.
 */
#include "tools/resgen/FigureShapes.h"

#include <cmath>

#include "platform/ui/graphics/BezierPath.h"
#include "tools/resgen/Paint.h"

namespace resgen::shapes {

namespace {

const ui::Color kGoldLight = ui::Color::rgb(255, 226, 120), kGold = ui::Color::rgb(240, 180, 40),
                kGoldDeep = ui::Color::rgb(168, 110, 12);
const ui::Color kRed = ui::Color::rgb(214, 40, 40), kRedDeep = ui::Color::rgb(140, 20, 24);

// The path is taken by value, so the width and join set here do not reach the caller's copy.
void outline(ui::GraphicsContext& g, ui::BezierPath p, double width, const ui::Color& color) {
    p.setLineWidth(width);
    p.setLineJoin(ui::LineJoin::Round);
    g.setStrokeColor(color);
    g.strokePath(p);
}

}  // namespace

void nineTails(ui::GraphicsContext& g, double s) {
    const ui::Point base{0.5 * s, 0.72 * s};
    const double length = 0.5 * s, width = 0.11 * s;
    for (int i = 0; i < 9; ++i) {
        // With y running down, -pi/2 points up. The outermost tails (i = 0 and 8) lean 4 * 0.27 =
        // 1.08 radians, about 62 degrees, to either side.
        double angle = -M_PI / 2 + (i - 4) * 0.27;  // a fan from up-left to up-right
        g.saveState();
        g.translate(base.x, base.y);
        g.rotate(angle);
        // Each tail is a plump teardrop along +x with a cream tip.
        ui::BezierPath tail;
        tail.moveTo({0, 0});
        // curveTo takes the end point first and then the two control points, here and in the other
        // shapes.
        tail.curveTo({length, 0}, {length * 0.35, -width * 0.9}, {length * 0.85, -width * 0.75});
        tail.curveTo({0, 0}, {length * 0.85, width * 0.75}, {length * 0.35, width * 0.9});
        tail.close();
        paint::linearGradient(g, tail, {0, 0}, {length, 0},
                              {{0, ui::Color::rgb(200, 90, 14)}, {0.7, ui::Color::rgb(240, 130, 36)}, {1, ui::Color::rgb(250, 170, 70)}});
        // The clip has its own saved state because the edge drawn after it must not be cut to the
        // tail, which would lose the outer half of the stroke.
        g.saveState();
        g.clipToPath(tail);
        g.setFillColor(ui::Color::rgb(255, 246, 228));
        g.fillEllipse(ui::Rect(length * 0.84, -width, length * 0.4, width * 2));
        g.restoreState();
        outline(g, tail, s * 0.008, ui::Color::rgb(150, 70, 10));
        g.restoreState();
    }
}

void bannerFlags(ui::GraphicsContext& g, double s) {
    const ui::Point base{0.5 * s, 0.62 * s};
    const ui::Color colours[] = {ui::Color::rgb(220, 50, 50), ui::Color::rgb(245, 190, 40), ui::Color::rgb(60, 150, 90),
                                 ui::Color::rgb(50, 110, 200)};
    const double angles[] = {-0.62, -0.22, 0.22, 0.62};
    for (int i = 0; i < 4; ++i) {
        g.saveState();
        g.translate(base.x, base.y);
        g.rotate(angles[i]);
        const double top = -0.58 * s;
        g.setStrokeColor(ui::Color::rgb(120, 80, 30));
        g.setLineWidth(s * 0.014);
        g.strokeLine({0, 0}, {0, top});
        ui::BezierPath flag;
        // A positive angle leans the pole to the right, and the flag then points right too, so the
        // flags fly outwards on both sides.
        bool right = angles[i] > 0;
        double dir = right ? 1 : -1;
        flag.moveTo({0, top + 0.02 * s});
        flag.lineTo({dir * 0.15 * s, top + 0.1 * s});
        flag.lineTo({0, top + 0.24 * s});
        flag.close();
        g.setFillColor(colours[i]);
        g.fillPath(flag);
        outline(g, flag, s * 0.008, ui::Color::rgb(90, 40, 20));
        g.setFillColor(kGold);
        g.fillEllipse(ui::Rect(-0.022 * s, top - 0.03 * s, 0.044 * s, 0.044 * s));
        g.restoreState();
    }
}

void goldenStaff(ui::GraphicsContext& g, double s) {
    ui::Point a{0.1 * s, 0.95 * s}, b{0.92 * s, 0.1 * s};
    // The x axis is laid along the line from a to b, so the rod and caps can be drawn as level
    // rectangles. The staff climbs at about 46 degrees and is about 1.18 * s long.
    double angle = std::atan2(b.y - a.y, b.x - a.x), length = std::hypot(b.x - a.x, b.y - a.y), w = 0.055 * s;
    g.saveState();
    g.translate(a.x, a.y);
    g.rotate(angle);
    auto rod = ui::BezierPath::roundedRect(ui::Rect(0, -w / 2, length, w), w * 0.3);
    paint::linearGradient(g, rod, {0, -w / 2}, {0, w / 2}, {{0, ui::Color::rgb(240, 90, 70)}, {1, kRedDeep}});
    // One cap starts at the lower end and the other stops exactly at the upper end; both are 1.24
    // times as thick as the rod, so they stand out from it.
    for (double x : {0.0, length - 0.14 * s}) {
        auto cap = ui::BezierPath::roundedRect(ui::Rect(x, -w * 0.62, 0.14 * s, w * 1.24), w * 0.3);
        paint::linearGradient(g, cap, {0, -w * 0.62}, {0, w * 0.62}, {{0, kGoldLight}, {0.5, kGold}, {1, kGoldDeep}});
        outline(g, cap, s * 0.006, kGoldDeep);
    }
    g.restoreState();
}

void headband(ui::GraphicsContext& g, double s, double y, double width) {
    // The ends sit 0.012 * s below `y`, while the control points pull the middle about 0.042 * s
    // above it. The lower edge is the same curve moved down by `thick`, which keeps the height of
    // the band even.
    const double cx = 0.5 * s, half = width * s / 2, lift = 0.06 * s, thick = 0.045 * s;
    ui::BezierPath band;
    band.moveTo({cx - half, y * s + lift * 0.2});
    band.curveTo({cx + half, y * s + lift * 0.2}, {cx - half * 0.5, y * s - lift}, {cx + half * 0.5, y * s - lift});
    band.lineTo({cx + half, y * s + lift * 0.2 + thick});
    band.curveTo({cx - half, y * s + lift * 0.2 + thick}, {cx + half * 0.5, y * s - lift + thick},
                 {cx - half * 0.5, y * s - lift + thick});
    band.close();
    paint::linearGradient(g, band, {0, y * s - lift}, {0, y * s + thick}, {{0, kGoldLight}, {0.5, kGold}, {1, kGoldDeep}});
    outline(g, band, s * 0.007, kGoldDeep);
    // The band's clasps at the temples.
    for (double side : {-1.0, 1.0}) {
        g.setFillColor(kGold);
        g.fillEllipse(ui::Rect(cx + side * half - 0.035 * s, y * s + lift * 0.2 - 0.01 * s, 0.07 * s, 0.07 * s));
        g.setStrokeColor(kGoldDeep);
        g.setLineWidth(s * 0.007);
        g.strokeEllipse(ui::Rect(cx + side * half - 0.035 * s, y * s + lift * 0.2 - 0.01 * s, 0.07 * s, 0.07 * s));
    }
}

void fireWheels(ui::GraphicsContext& g, double s) {
    for (double x : {0.3, 0.7}) {
        ui::Point c{x * s, 0.86 * s};
        double r = 0.1 * s;
        g.setStrokeColor(kGoldDeep);
        g.setLineWidth(s * 0.035);
        g.strokeEllipse(ui::Rect(c.x - r, c.y - r * 0.45, 2 * r, r * 0.9));
        // The narrower gold stroke leaves 0.0075 * s of the dark one showing along either edge of
        // the rim.
        g.setStrokeColor(kGold);
        g.setLineWidth(s * 0.02);
        g.strokeEllipse(ui::Rect(c.x - r, c.y - r * 0.45, 2 * r, r * 0.9));
        // Each line crosses the whole wheel, so four of them over half a turn make eight spokes.
        // The 0.45 flattens them just as it does the rim.
        for (int i = 0; i < 4; ++i) {
            double a = i * M_PI / 4;
            g.setLineWidth(s * 0.008);
            g.setStrokeColor(kGoldDeep);
            g.strokeLine({c.x - r * std::cos(a), c.y - r * 0.45 * std::sin(a)}, {c.x + r * std::cos(a), c.y + r * 0.45 * std::sin(a)});
        }
    }
}

void redSash(ui::GraphicsContext& g, double s) {
    ui::BezierPath sash;
    sash.moveTo({0.06 * s, 0.62 * s});
    // The outer edge runs left to right, the next two curves shape the loose right end, and the
    // last returns along the inner edge. At the top of the arch the edges lie near 0.22 and 0.32
    // of the side, so the sash is about a tenth wide there.
    sash.curveTo({0.94 * s, 0.56 * s}, {0.2 * s, 0.08 * s}, {0.82 * s, 0.12 * s});
    sash.curveTo({0.97 * s, 0.74 * s}, {1.02 * s, 0.58 * s}, {1.0 * s, 0.7 * s});
    sash.curveTo({0.86 * s, 0.6 * s}, {0.93 * s, 0.62 * s}, {0.9 * s, 0.6 * s});
    sash.curveTo({0.12 * s, 0.7 * s}, {0.76 * s, 0.22 * s}, {0.26 * s, 0.2 * s});
    sash.close();
    paint::linearGradient(g, sash, {0, 0.1 * s}, {0, 0.7 * s}, {{0, ui::Color::rgb(250, 80, 90)}, {1, kRed}});
    outline(g, sash, s * 0.006, kRedDeep);
}

void goldRing(ui::GraphicsContext& g, double s, double x, double y, double radius) {
    // The box marks the middle of the stroke, so the ring reaches 0.025 * s beyond `radius`.
    ui::Rect box(x * s - radius * s, y * s - radius * s, 2 * radius * s, 2 * radius * s);
    g.setStrokeColor(kGoldDeep);
    g.setLineWidth(s * 0.05);
    g.strokeEllipse(box);
    g.setStrokeColor(kGold);
    g.setLineWidth(s * 0.032);
    g.strokeEllipse(box);
    g.setStrokeColor(kGoldLight);
    g.setLineWidth(s * 0.01);
    // The negative inset enlarges the box, moving the highlight slightly towards the outer edge.
    g.strokeEllipse(box.insetBy(-s * 0.006, -s * 0.006));
}

void goldIngot(ui::GraphicsContext& g, double s, double x, double y, double width) {
    // The dome's top is at -0.52 h and the boat's bottom at +0.48 h, so the ingot is h tall in
    // all. The dome reaches down to +0.10 h, below the middle of the boat's rim, so the boat hides
    // its foot.
    const double w = width * s, h = w * 0.62, cx = x * s, cy = y * s;
    // The dome, then the boat over it, its two ends curling up.
    auto dome = ui::BezierPath::ovalInRect(ui::Rect(cx - w * 0.25, cy - h * 0.52, w * 0.5, h * 0.62));
    paint::linearGradient(g, dome, {cx, cy - h * 0.5}, {cx, cy}, {{0, kGoldLight}, {1, kGold}});
    outline(g, dome, s * 0.007, kGoldDeep);
    ui::BezierPath boat;
    boat.moveTo({cx - w / 2, cy - h * 0.3});
    boat.curveTo({cx - w * 0.2, cy - h * 0.02}, {cx - w * 0.45, cy - h * 0.05}, {cx - w * 0.3, cy - h * 0.02});
    boat.curveTo({cx + w * 0.2, cy - h * 0.02}, {cx - w * 0.05, cy + h * 0.06}, {cx + w * 0.05, cy + h * 0.06});
    boat.curveTo({cx + w / 2, cy - h * 0.3}, {cx + w * 0.3, cy - h * 0.02}, {cx + w * 0.45, cy - h * 0.05});
    boat.curveTo({cx, cy + h * 0.48}, {cx + w * 0.46, cy + h * 0.2}, {cx + w * 0.3, cy + h * 0.48});
    boat.curveTo({cx - w / 2, cy - h * 0.3}, {cx - w * 0.3, cy + h * 0.48}, {cx - w * 0.46, cy + h * 0.2});
    boat.close();
    paint::linearGradient(g, boat, {cx, cy - h * 0.3}, {cx, cy + h * 0.48}, {{0, kGoldLight}, {0.45, kGold}, {1, kGoldDeep}});
    outline(g, boat, s * 0.007, kGoldDeep);
}

void redThread(ui::GraphicsContext& g, double s, double x0, double y0, double x1, double y1) {
    ui::BezierPath thread;
    thread.moveTo({x0 * s, y0 * s});
    double mx = (x0 + x1) / 2 * s, my = (y0 + y1) / 2 * s;
    // The control points on either side of the midpoint mirror each other, so the two halves join
    // without a kink.
    thread.curveTo({mx, my}, {x0 * s + 0.12 * s, y0 * s + 0.1 * s}, {mx - 0.14 * s, my + 0.08 * s});
    thread.curveTo({x1 * s, y1 * s}, {mx + 0.14 * s, my - 0.08 * s}, {x1 * s - 0.1 * s, y1 * s + 0.12 * s});
    thread.setLineWidth(s * 0.016);
    thread.setLineCap(ui::LineCap::Round);
    g.setStrokeColor(kRed);
    g.strokePath(thread);
}

}  // namespace resgen::shapes
