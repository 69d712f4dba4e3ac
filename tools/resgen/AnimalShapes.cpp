/*
 * Paints two animals from vector paths, back to front, so that each later part covers the edges of
 * the parts behind it. Both drawing functions first turn a position and size given as parts of the
 * canvas side into a Frame, and then work in the animal's own unit square, where smaller y is
 * higher. The path builders only return shapes, while the painting helpers set the colours they
 * need before they fill or stroke. Clips and shadows sit between a save and a restore so that they
 * end with the part they are for, but the fill and stroke colours stay changed after a call.
 */
#include "tools/resgen/AnimalShapes.h"

#include <cmath>
#include <functional>
#include <tuple>

#include "platform/ui/graphics/BezierPath.h"
#include "tools/resgen/Paint.h"

namespace resgen::shapes {

namespace {

// Maps the animal's own unit square (centre 0, 0; side 1) onto the canvas.
struct Frame {
    // In canvas units: with s = 90, x = 0.52, y = 0.5 and size = 0.8 the centre is (46.8, 45) and
    // unit is 72, so p(0.5, 0) gives x = 82.8.
    double cx, cy, unit;
    ui::Point p(double x, double y) const { return {cx + x * unit, cy + y * unit}; }
    // Lengths are scaled but not moved by the centre; passing a position here would misplace it.
    double d(double v) const { return v * unit; }
    // Takes the centre of the oval, while the rectangle starts at its top left corner: a centre x
    // of 0.12 with width 0.66 starts at -0.21.
    ui::Rect oval(double x, double y, double w, double h) const { return {p(x - w / 2, y - h / 2), {d(w), d(h)}}; }
};

void fill(ui::GraphicsContext& g, const ui::BezierPath& path, const ui::Color& color) {
    g.setFillColor(color);
    g.fillPath(path);
}

// The path is a parameter by value because the width, join and cap are set on it; callers go on to
// fill or clip with their own.
void outline(ui::GraphicsContext& g, ui::BezierPath path, double width, const ui::Color& color) {
    path.setLineWidth(width);
    path.setLineJoin(ui::LineJoin::Round);
    path.setLineCap(ui::LineCap::Round);
    g.setStrokeColor(color);
    g.strokePath(path);
}

// An ellipse turned by `radians` about its centre.
ui::BezierPath turnedOval(const Frame& f, double x, double y, double w, double h, double radians) {
    // Each point is taken on the upright ellipse, turned, and then moved to (x, y). As y grows
    // downwards, a negative angle lifts the right end: with w = 0.25 and -0.5 radians the point at
    // t = 0 lies 0.11 right of the centre and 0.06 above it.
    ui::BezierPath path;
    // The curve is a polygon with a corner every 7.5 degrees, fine enough at the sizes of these
    // parts.
    const int steps = 48;
    // The loop includes i == steps, which comes back to the first point, so the closing line has
    // next to no length.
    for (int i = 0; i <= steps; ++i) {
        double t = 2 * M_PI * i / steps;
        double ex = std::cos(t) * w / 2, ey = std::sin(t) * h / 2;
        ui::Point q = f.p(x + ex * std::cos(radians) - ey * std::sin(radians), y + ex * std::sin(radians) + ey * std::cos(radians));
        if (i == 0) path.moveTo(q);
        else path.lineTo(q);
    }
    path.close();
    return path;
}

// A leaf from `base` to `tip`, `width` across at its widest.
ui::BezierPath leaf(const Frame& f, ui::Point base, ui::Point tip, double width) {
    // Base and tip must differ, since the length divides below. Both are in the unit square; only
    // the finished points go through the frame.
    double dx = tip.x - base.x, dy = tip.y - base.y, len = std::hypot(dx, dy);
    // A vector at right angles to the axis, half the width long. For a leaf pointing straight up,
    // with dx = 0 and dy < 0, it points right, so the path climbs the right side first.
    double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    ui::BezierPath path;
    path.moveTo(f.p(base.x + nx * 0.7, base.y + ny * 0.7));
    // The control point at 45% of the length is pushed out to 1.2 half widths for the belly, the
    // one at 85% only to 0.5, which draws the sides together at the tip. The second curve runs
    // back with the same points mirrored, so a change to one needs the same change in the other.
    path.curveTo(f.p(tip.x, tip.y), f.p(base.x + dx * 0.45 + nx * 1.2, base.y + dy * 0.45 + ny * 1.2),
                 f.p(base.x + dx * 0.85 + nx * 0.5, base.y + dy * 0.85 + ny * 0.5));
    path.curveTo(f.p(base.x - nx * 0.7, base.y - ny * 0.7), f.p(base.x + dx * 0.85 - nx * 0.5, base.y + dy * 0.85 - ny * 0.5),
                 f.p(base.x + dx * 0.45 - nx * 1.2, base.y + dy * 0.45 - ny * 1.2));
    path.close();
    return path;
}

// A soft shadow under what `draw` paints, as the stickers of the characters have.
void lifted(ui::GraphicsContext& g, double s, const std::function<void()>& draw) {
    // The offset and blur follow the canvas side and not the animal's size, so the shadow matches
    // the one under the emoji stickers: at s = 90 it drops 1.08 and blurs over 2.7.
    g.saveState();
    g.setShadow({0, s * 0.012}, s * 0.03, ui::Color::black().withAlpha(0.3));
    draw();
    g.restoreState();
}

// The shade tone serves the parts turned away from the viewer or the light: far legs, far ear,
// tail and the band on the belly.
const ui::Color kDonkeyGrey = ui::Color::rgb(142, 140, 150), kDonkeyShade = ui::Color::rgb(112, 110, 122),
                kDonkeyPale = ui::Color::rgb(236, 233, 228), kDonkeyDark = ui::Color::rgb(62, 56, 60),
                kDonkeyLine = ui::Color::rgb(78, 74, 86);

// x is the middle of the leg; top and bottom are heights in the unit square.
void donkeyLeg(ui::GraphicsContext& g, const Frame& f, double x, double top, double bottom, const ui::Color& colour) {
    const double w = 0.095;
    auto leg = ui::BezierPath::roundedRect(ui::Rect(f.p(x - w / 2, top), {f.d(w), f.d(bottom - top)}), f.d(0.03));
    fill(g, leg, colour);
    outline(g, leg, f.d(0.008), kDonkeyLine);
    // The hoof stands out 0.006 at each side and 0.005 below, a little more than the 0.004 by
    // which the leg's outline passes its edge, so no line shows around it.
    auto hoof = ui::BezierPath::roundedRect(ui::Rect(f.p(x - w / 2 - 0.006, bottom - 0.05), {f.d(w + 0.012), f.d(0.055)}),
                                            f.d(0.015));
    fill(g, hoof, kDonkeyDark);
}

}  // namespace

// The animal faces left. Its ears reach y = -0.63, beyond the unit square's edge at -0.5: at y =
// 0.5 and size 0.8 they just touch the top of the canvas, so a larger size needs a lower centre.
void donkey(ui::GraphicsContext& g, double s, double x, double y, double size) {
    const Frame f{x * s, y * s, size * s};

    // Behind the body: the legs (the far ones in shade), the tail with its dark tuft, the ears.
    donkeyLeg(g, f, -0.11, 0.08, 0.46, kDonkeyShade);
    donkeyLeg(g, f, 0.3, 0.08, 0.46, kDonkeyShade);
    // The near legs are painted over the far ones and stand 0.04 lower, which gives the depth.
    donkeyLeg(g, f, -0.19, 0.1, 0.5, kDonkeyGrey);
    donkeyLeg(g, f, 0.22, 0.1, 0.5, kDonkeyGrey);
    ui::BezierPath tail;
    // The root lies inside the barrel, whose fill later hides the round cap.
    tail.moveTo(f.p(0.36, -0.02));
    tail.curveTo(f.p(0.45, 0.26), f.p(0.46, 0.04), f.p(0.43, 0.16));
    tail.setLineWidth(f.d(0.028));
    tail.setLineCap(ui::LineCap::Round);
    g.setStrokeColor(kDonkeyShade);
    g.strokePath(tail);
    fill(g, turnedOval(f, 0.45, 0.29, 0.06, 0.13, 0.2), kDonkeyDark);
    for (const auto& [base, tip, shade] : {std::tuple{ui::Point{-0.27, -0.3}, ui::Point{-0.13, -0.6}, kDonkeyShade},
                                           std::tuple{ui::Point{-0.33, -0.31}, ui::Point{-0.31, -0.63}, kDonkeyGrey}}) {
        // The far ear comes first in the list, so the near one overlaps it. One path serves as
        // fill, clip and outline, which keeps the three in line.
        auto ear = leaf(f, base, tip, 0.11);
        lifted(g, s, [&] { fill(g, ear, shade); });
        g.saveState();
        // The dark ellipse below is 0.12 wide, broader than the ear is near its tip; the clip cuts
        // it to the ear's form.
        g.clipToPath(ear);
        fill(g, leaf(f, {base.x, base.y - 0.03}, {tip.x + (base.x - tip.x) * 0.15, tip.y + 0.05}, 0.05), kDonkeyPale);
        g.setFillColor(kDonkeyDark);
        g.fillEllipse(f.oval(tip.x, tip.y + 0.015, 0.12, 0.08));
        g.restoreState();
        // Stroked after the restore, as the clip would cut off the outer half of the line.
        outline(g, ear, f.d(0.01), kDonkeyLine);
    }

    // One silhouette of barrel, neck and the big head sloping down to a pale muzzle: outlined
    // first, so that the fills hide the lines where the parts meet.
    ui::BezierPath body = turnedOval(f, 0.08, 0.05, 0.66, 0.36, 0);
    // The lower end of the neck lies inside the barrel, so no gap opens between the two.
    ui::BezierPath neck;
    neck.moveTo(f.p(-0.08, -0.1));
    neck.curveTo(f.p(-0.3, -0.36), f.p(-0.14, -0.22), f.p(-0.22, -0.32));
    neck.lineTo(f.p(-0.42, -0.22));
    neck.curveTo(f.p(-0.18, 0.14), f.p(-0.34, -0.06), f.p(-0.3, 0.08));
    neck.close();
    auto head = turnedOval(f, -0.36, -0.25, 0.25, 0.2, -0.5);
    auto muzzle = turnedOval(f, -0.43, -0.14, 0.19, 0.15, -0.3);
    lifted(g, s, [&] {
        // A stroke straddles its path, so the fills that follow cover the inner half and about
        // 0.01 of the 0.02 stays visible, the same as around the ears. The shadow is cast here,
        // before any fill.
        for (const auto* part : {&body, &neck, &head, &muzzle}) outline(g, *part, f.d(0.02), kDonkeyLine);
    });
    // The muzzle is left out of this loop and filled after the head, because it has its own colour
    // and must lie on top.
    for (const auto* part : {&body, &neck, &head}) fill(g, *part, kDonkeyGrey);
    fill(g, muzzle, kDonkeyPale);
    g.saveState();
    // Both belly ellipses reach below the barrel, which ends at y = 0.23. The pale one starts 0.03
    // lower than the shaded one and so leaves a band of shade above it.
    g.clipToPath(body);
    g.setFillColor(kDonkeyShade);
    g.fillEllipse(f.oval(0.12, 0.22, 0.66, 0.14));
    g.setFillColor(kDonkeyPale);
    g.fillEllipse(f.oval(0.06, 0.27, 0.44, 0.18));
    g.restoreState();

    // The short upright mane along the top of the neck.
    ui::BezierPath mane;
    const ui::Point from{-0.07, -0.11}, to{-0.26, -0.33};
    mane.moveTo(f.p(from.x, from.y));
    const int tufts = 6;
    // Each turn climbs to a point 0.045 above the neck line and drops back onto it, giving a saw
    // edge. The sideways lean shrinks from 0.025 at the first tuft to 0 at the last, which stands
    // straight over its foot.
    for (int i = 1; i <= tufts; ++i) {
        double t = double(i) / tufts;
        ui::Point along{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        mane.lineTo(f.p(along.x + 0.03 - 0.03 * t, along.y - 0.045));
        mane.lineTo(f.p(along.x, along.y));
    }
    // The way back runs below the neck line and gives the mane its thickness over the grey fill.
    mane.lineTo(f.p(to.x + 0.02, to.y + 0.04));
    mane.lineTo(f.p(from.x - 0.01, from.y + 0.03));
    mane.close();
    fill(g, mane, kDonkeyDark);

    // Eye with its pale ring and a gleam, nostril and mouth.
    g.setFillColor(kDonkeyPale);
    // Ring, pupil and gleam must be painted in this order. Ring and pupil share a centre, so a
    // pale rim of 0.015 is left at the sides.
    g.fillEllipse(f.oval(-0.33, -0.28, 0.085, 0.085));
    g.setFillColor(kDonkeyDark);
    g.fillEllipse(f.oval(-0.33, -0.28, 0.055, 0.06));
    g.setFillColor(ui::Color::whiteColor());
    g.fillEllipse(f.oval(-0.342, -0.295, 0.02, 0.02));
    g.setFillColor(kDonkeyDark);
    g.fillPath(turnedOval(f, -0.48, -0.16, 0.035, 0.022, -0.6));
    ui::BezierPath mouth;
    mouth.moveTo(f.p(-0.5, -0.09));
    mouth.quadCurveTo(f.p(-0.41, -0.08), f.p(-0.46, -0.06));
    outline(g, mouth, f.d(0.012), kDonkeyDark);
}

namespace {

const ui::Color kRust = ui::Color::rgb(196, 84, 36), kRustLight = ui::Color::rgb(226, 120, 58),
                kRustDeep = ui::Color::rgb(150, 56, 24), kMark = ui::Color::rgb(96, 38, 20),
                kCream = ui::Color::rgb(252, 247, 238), kPandaDark = ui::Color::rgb(44, 28, 24),
                kPandaLine = ui::Color::rgb(120, 46, 20);

}  // namespace

// The face is symmetrical about x = 0: the loops over side multiply x and any turn by -1 or 1, so
// one set of numbers serves both halves.
void redPandaFace(ui::GraphicsContext& g, double s, double x, double y, double size) {
    const Frame f{x * s, y * s, size * s};

    // Ears: rusty, rimmed in white, dark inside.
    for (double side : {-1.0, 1.0}) {
        ui::BezierPath ear;
        ear.moveTo(f.p(side * 0.16, -0.3));
        ear.curveTo(f.p(side * 0.36, -0.46), f.p(side * 0.17, -0.42), f.p(side * 0.26, -0.47));
        ear.curveTo(f.p(side * 0.44, -0.12), f.p(side * 0.46, -0.45), f.p(side * 0.48, -0.26));
        ear.close();
        // The whole ear is filled in cream, and the smaller dark shape painted over it leaves the
        // rim. The foot near the middle is covered by the head later.
        lifted(g, s, [&] { fill(g, ear, kCream); });
        outline(g, ear, f.d(0.012), kPandaLine);
        ui::BezierPath inner;
        inner.moveTo(f.p(side * 0.21, -0.29));
        inner.curveTo(f.p(side * 0.35, -0.41), f.p(side * 0.22, -0.38), f.p(side * 0.28, -0.42));
        inner.curveTo(f.p(side * 0.4, -0.17), f.p(side * 0.41, -0.39), f.p(side * 0.43, -0.27));
        inner.close();
        fill(g, inner, kMark);
    }

    // The head: a broad dome widening into fluffy cheeks, narrowing to the chin.
    ui::BezierPath head;
    // Clockwise from the top of the head. The left half repeats the right one with x negated and
    // each curve's control points swapped, because it is travelled upwards; an edit to one half
    // has to be carried over by hand.
    head.moveTo(f.p(0, -0.36));
    head.curveTo(f.p(0.4, -0.1), f.p(0.24, -0.37), f.p(0.38, -0.26));
    head.lineTo(f.p(0.47, 0.04));
    head.lineTo(f.p(0.4, 0.08));
    head.lineTo(f.p(0.44, 0.17));
    head.curveTo(f.p(0, 0.38), f.p(0.34, 0.3), f.p(0.18, 0.38));
    head.curveTo(f.p(-0.44, 0.17), f.p(-0.18, 0.38), f.p(-0.34, 0.3));
    head.lineTo(f.p(-0.4, 0.08));
    head.lineTo(f.p(-0.47, 0.04));
    head.lineTo(f.p(-0.4, -0.1));
    head.curveTo(f.p(0, -0.36), f.p(-0.38, -0.26), f.p(-0.24, -0.37));
    head.close();
    // The flat fill is there for its shadow, which the clip below would cut off; the gradient then
    // covers it.
    lifted(g, s, [&] { fill(g, head, kRust); });
    g.saveState();
    g.clipToPath(head);
    // The middle colour sits at 0.6 of the height, y = 0.084, just under the eyes.
    paint::linearGradient(g, head, f.p(0, -0.36), f.p(0, 0.38), {{0, kRustLight}, {0.6, kRust}, {1, kRustDeep}});
    // White cheeks from under the eyes to the jaw, and the white brows over the eyes.
    for (double side : {-1.0, 1.0}) {
        g.setFillColor(kCream);
        // The sign of side also turns the ovals, so the outer ends of cheeks and brows hang lower
        // on both halves.
        g.fillPath(turnedOval(f, side * 0.3, 0.14, 0.3, 0.22, side * 0.35));
        g.fillPath(turnedOval(f, side * 0.15, -0.15, 0.14, 0.08, side * 0.25));
    }
    // The tear marks: from each eye down to the corner of the mouth, broad above, narrow below.
    for (double side : {-1.0, 1.0}) {
        ui::BezierPath tear;
        tear.moveTo(f.p(side * 0.06, -0.06));
        // Out over the eye, down the outer edge and back up the inner one to the start. The eyes
        // painted later sit within these marks.
        tear.curveTo(f.p(side * 0.26, -0.02), f.p(side * 0.12, -0.12), f.p(side * 0.24, -0.1));
        tear.curveTo(f.p(side * 0.1, 0.3), f.p(side * 0.26, 0.1), f.p(side * 0.17, 0.25));
        tear.curveTo(f.p(side * 0.06, -0.06), f.p(side * 0.06, 0.2), f.p(side * 0.04, 0.04));
        tear.close();
        fill(g, tear, kMark);
    }
    // The white muzzle between the marks.
    g.setFillColor(kCream);
    // Comes after the marks because it has to cover their inner edges.
    g.fillPath(turnedOval(f, 0, 0.19, 0.25, 0.2, 0));
    g.restoreState();
    // Drawn without the clip, so the line keeps its full width and covers the cut edges of the
    // markings.
    outline(g, head, f.d(0.012), kPandaLine);

    // Eyes with a gleam, nose and mouth.
    for (double side : {-1.0, 1.0}) {
        g.setFillColor(kPandaDark);
        g.fillEllipse(f.oval(side * 0.155, -0.045, 0.075, 0.085));
        g.setFillColor(ui::Color::whiteColor());
        // The shift of -0.012 is not multiplied by side, so both eyes gleam on the left, as under
        // one light.
        g.fillEllipse(f.oval(side * 0.155 - 0.012, -0.06, 0.025, 0.025));
    }
    ui::BezierPath nose;
    nose.moveTo(f.p(-0.06, 0.12));
    nose.curveTo(f.p(0.06, 0.12), f.p(-0.02, 0.1), f.p(0.02, 0.1));
    nose.curveTo(f.p(0, 0.18), f.p(0.06, 0.15), f.p(0.02, 0.18));
    nose.curveTo(f.p(-0.06, 0.12), f.p(-0.02, 0.18), f.p(-0.06, 0.15));
    nose.close();
    fill(g, nose, kPandaDark);
    ui::BezierPath mouth;
    mouth.moveTo(f.p(-0.07, 0.23));
    mouth.quadCurveTo(f.p(0, 0.22), f.p(-0.03, 0.26));
    mouth.quadCurveTo(f.p(0.07, 0.23), f.p(0.03, 0.26));
    // A second piece of the same path: the short line from the nose to where the two lip curves
    // meet, painted in the same stroke.
    mouth.moveTo(f.p(0, 0.18));
    mouth.lineTo(f.p(0, 0.22));
    outline(g, mouth, f.d(0.014), kPandaDark);
}

}  // namespace resgen::shapes
