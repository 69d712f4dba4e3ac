/*
 * Fills shapes with cairo gradients, sets one line of centred text, and builds the outline shapes
 * and repeatable numbers that the pictures use. Each gradient function creates a cairo pattern,
 * gives it stops and hands it to fillWith, which paints and frees it. The shape functions just
 * return paths, with y growing downward, and leave the filling to the caller.
 */
#include "tools/resgen/Paint.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/text/Font.h"

namespace resgen::paint {

namespace {

void addStops(cairo_pattern_t* pattern, const Stops& stops) {
    for (const auto& [offset, c] : stops) cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}

// Takes ownership of `pattern`, so callers must not touch it afterwards. Save and restore put back
// the source and fill rule, but a path already begun on the context is lost, because cairo keeps
// the path outside the saved state.
void fillWith(ui::GraphicsContext& g, const ui::BezierPath& area, cairo_pattern_t* pattern) {
    cairo_t* cr = g.cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    area.addTo(cr);
    cairo_set_fill_rule(cr, area.usesEvenOddFillRule() ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace

void linearGradient(ui::GraphicsContext& g, const ui::BezierPath& area, ui::Point from, ui::Point to, const Stops& stops) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    addStops(pattern, stops);
    fillWith(g, area, pattern);
}

void radialGlow(ui::GraphicsContext& g, ui::Point centre, double radius, const ui::Color& color) {
    cairo_pattern_t* pattern = cairo_pattern_create_radial(centre.x, centre.y, 0, centre.x, centre.y, radius);
    // The middle stop keeps 45% of the alpha at 60% of the radius: a colour with alpha 0.4 passes
    // through 0.18 there.
    addStops(pattern, {{0, color}, {0.6, color.withAlpha(color.a * 0.45)}, {1, color.withAlpha(0)}});
    fillWith(g, ui::BezierPath::ovalInRect(ui::Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius)), pattern);
}

void centredText(ui::GraphicsContext& g, const std::string& text, const ui::Rect& box, double size, bool bold,
                 const ui::Color& color) {
    ui::Font font = bold ? ui::Font::boldSystemFont(size) : ui::Font::systemFont(size);
    double lineHeight = font.lineHeight();
    // Centres by line height: a 24-high line in a 40-high box starts 8 down.
    ui::Rect line(box.origin.x, box.origin.y + (box.size.height - lineHeight) / 2, box.size.width, lineHeight);
    g.drawText(text, line, font, color, ui::TextAlignment::Center, ui::LineBreakMode::Clip, 1);
}

ui::BezierPath heart(const ui::Rect& b) {
    double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    ui::BezierPath p;
    // curveTo takes its end point first. The control points above the box only pull the lobes up;
    // the curve itself stays inside.
    p.moveTo({x + w / 2, y + h});
    p.curveTo({x, y + h * 0.3}, {x + w * 0.3, y + h * 0.85}, {x, y + h * 0.6});
    p.curveTo({x + w / 2, y + h * 0.2}, {x, y - h * 0.05}, {x + w * 0.45, y - h * 0.05});
    p.curveTo({x + w, y + h * 0.3}, {x + w * 0.55, y - h * 0.05}, {x + w, y - h * 0.05});
    p.curveTo({x + w / 2, y + h}, {x + w, y + h * 0.6}, {x + w * 0.7, y + h * 0.85});
    p.close();
    return p;
}

ui::BezierPath star(ui::Point c, double outer, double inner, int points, double rotation) {
    ui::BezierPath p;
    for (int i = 0; i < 2 * points; ++i) {
        double r = i % 2 == 0 ? outer : inner;
        // The quarter turn back puts the first outer point straight up; with 5 points each step is
        // 36 degrees.
        double a = rotation - M_PI / 2 + i * M_PI / points;
        ui::Point q{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        if (i == 0) p.moveTo(q);
        else p.lineTo(q);
    }
    p.close();
    return p;
}

ui::BezierPath bust(const ui::Rect& b) {
    double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    ui::BezierPath p = ui::BezierPath::ovalInRect(ui::Rect(x + w * 0.32, y + h * 0.12, w * 0.36, h * 0.4));
    ui::BezierPath body;
    body.moveTo({x + w * 0.1, y + h});
    body.curveTo({x + w * 0.5, y + h * 0.56}, {x + w * 0.1, y + h * 0.7}, {x + w * 0.28, y + h * 0.56});
    body.curveTo({x + w * 0.9, y + h}, {x + w * 0.72, y + h * 0.56}, {x + w * 0.9, y + h * 0.7});
    body.close();
    p.appendPath(body);
    return p;
}

ui::BezierPath pin(const ui::Rect& b) {
    double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    double r = w / 2;
    ui::BezierPath p;
    p.moveTo({x + w / 2, y + h});
    p.curveTo({x, y + r}, {x + w * 0.3, y + h * 0.7}, {x, y + r * 1.5});
    p.addArc({x + r, y + r}, r, M_PI, 2 * M_PI, true);
    p.curveTo({x + w / 2, y + h}, {x + w, y + r * 1.5}, {x + w * 0.7, y + h * 0.7});
    p.close();
    p.appendPath(ui::BezierPath::ovalInRect(ui::Rect(x + r * 0.55, y + r * 0.55, r * 0.9, r * 0.9)));
    // Even-odd filling turns the inner oval into the hole.
    p.setUsesEvenOddFillRule(true);
    return p;
}

ui::BezierPath speaker(const ui::Rect& b) {
    double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    ui::BezierPath p;
    p.moveTo({x, y + h * 0.35});
    p.lineTo({x + w * 0.3, y + h * 0.35});
    p.lineTo({x + w * 0.65, y + h * 0.05});
    p.lineTo({x + w * 0.65, y + h * 0.95});
    p.lineTo({x + w * 0.3, y + h * 0.65});
    p.lineTo({x, y + h * 0.65});
    p.close();
    return p;
}

// A xorshift step; a zero state would stay zero. Dropping the low 8 bits leaves 24, and dividing
// by 2^24 keeps the result below 1.
double Sequence::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ >> 8) / double(1u << 24);
}

double hueFor(int64_t index) {
    // Index 0 gives 0.58 and index 2 wraps from about 1.344 to 0.344. fmod keeps the sign, so
    // negative results are lifted by 1 below.
    double h = std::fmod(0.58 + double(index) * 0.381966, 1.0);
    return h < 0 ? h + 1 : h;
}

}  // namespace resgen::paint
