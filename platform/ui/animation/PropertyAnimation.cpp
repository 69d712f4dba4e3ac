/*
 * Works out the value an animated property shows at a given moment. valueAt() turns the time into
 * a fraction of the duration, evaluateCurve() bends that fraction, and interpolate() blends the
 * two end values by the result. No state is kept between calls, and at both ends the exact end
 * value is returned rather than a computed one.
 */
#include "platform/ui/animation/PropertyAnimation.h"

#include <cmath>

namespace ui {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Scale, rotation and translation of a transform without shear; false when it has shear.
struct Parts {
    double sx, sy, angle, tx, ty;
};
bool decompose(const AffineTransform& m, Parts& p) {
    double sx = std::hypot(m.a, m.b);
    // Such a matrix has no usable angle, and sx is a divisor below.
    if (sx < 1e-12) return false;
    double angle = std::atan2(m.b, m.a);
    // The determinant carries the sign, so a mirror image gives a negative sy: a horizontal flip
    // comes out as a half turn with sx 1 and sy -1.
    double sy = (m.a * m.d - m.b * m.c) / sx;
    // Rebuild and compare to detect shear.
    double cs = std::cos(angle), sn = std::sin(angle);
    if (std::fabs(-sn * sy - m.c) > 1e-9 || std::fabs(cs * sy - m.d) > 1e-9) return false;
    p = {sx, sy, angle, m.tx, m.ty};
    return true;
}

AffineTransform interpolateTransform(const AffineTransform& a, const AffineTransform& b, double t) {
    Parts pa{}, pb{};
    // Blending the parts keeps a turning view at its size. Halfway from 0 to 180 degrees the raw
    // entries 1 and -1 would average to 0 and flatten it, while the angle gives a quarter turn at
    // full scale.
    if (decompose(a, pa) && decompose(b, pb)) {
        double sx = lerp(pa.sx, pb.sx, t), sy = lerp(pa.sy, pb.sy, t), angle = lerp(pa.angle, pb.angle, t);
        double cs = std::cos(angle), sn = std::sin(angle);
        return {cs * sx, sn * sx, -sn * sy, cs * sy, lerp(pa.tx, pb.tx, t), lerp(pa.ty, pb.ty, t)};
    }
    return {lerp(a.a, b.a, t), lerp(a.b, b.b, t), lerp(a.c, b.c, t), lerp(a.d, b.d, t), lerp(a.tx, b.tx, t),
            lerp(a.ty, b.ty, t)};
}

}  // namespace

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double t) {
    if (t <= 0) return from;
    if (t >= 1) return to;
    // std::get below throws on a different type, so a mismatch jumps straight to the end value.
    if (from.index() != to.index()) return to;
    if (auto* p = std::get_if<Point>(&from)) {
        auto& q = std::get<Point>(to);
        return Point{lerp(p->x, q.x, t), lerp(p->y, q.y, t)};
    }
    if (auto* s = std::get_if<Size>(&from)) {
        auto& q = std::get<Size>(to);
        return Size{lerp(s->width, q.width, t), lerp(s->height, q.height, t)};
    }
    if (auto* m = std::get_if<AffineTransform>(&from)) return interpolateTransform(*m, std::get<AffineTransform>(to), t);
    if (auto* d = std::get_if<double>(&from)) return lerp(*d, std::get<double>(to), t);
    auto& c = std::get<Color>(from);
    auto& e = std::get<Color>(to);
    return Color{lerp(c.r, e.r, t), lerp(c.g, e.g, t), lerp(c.b, e.b, t), lerp(c.a, e.a, t)};
}

AnimatedValue PropertyAnimation::valueAt(double now) const {
    if (now <= start) return from;
    // A zero duration ends here, before the division below. With start 10 and duration 0.5, time
    // 10.2 gives the fraction 0.4.
    if (duration <= 0 || now >= start + duration) return to;
    return interpolate(from, to, evaluateCurve(curve, (now - start) / duration));
}

namespace {

// Cubic Bézier timing through (0,0), (x1,y1), (x2,y2), (1,1): solve x(s) = t, return y(s).
double bezier(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    // Halving works because x(s) rises with s for the control points used here; 60 rounds narrow
    // the interval to about the precision of a double. For ease-in-out, t = 0.5 leads to s = 0.5
    // and y = 0.5.
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t) lo = s;
        else hi = s;
    }
    return coord(y1, y2, s);
}

}  // namespace

double evaluateCurve(AnimationCurve curve, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (curve) {
        case AnimationCurve::Linear: return t;
        case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
        case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
        case AnimationCurve::Keyboard: return bezier(0.38, 0.7, 0.125, 1, t);
        // curveOf() can yield numbers that have no enumerator, such as 5; they are treated as
        // ease-in-out.
        case AnimationCurve::EaseInOut:
        default: return bezier(0.42, 0, 0.58, 1, t);
    }
}

}  // namespace ui
