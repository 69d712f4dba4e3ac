/*
 * Draws shapes, images and text on a Cairo context with a graphics state of its own. Transform and
 * clip live in Cairo, while colours, line settings, alpha, blend mode and shadow live in a stack
 * of State values; saveState and restoreState move both stacks together. Drawing calls pack their
 * Cairo work into a callable and hand it to paint(), which adds shadow, alpha and blending around
 * it. Text is laid out through a cache first and then takes the same route.
 */
#include "platform/ui/graphics/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/graphics/ImagePainter.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/image/ImageEffects.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/text/TextLayoutCache.h"

namespace ui {

namespace {

// In Cairo the IN, OUT, DEST_IN and DEST_ATOP operators also affect pixels outside the drawn
// shape, up to the clip, so set a clip before using those modes.
cairo_operator_t cairoOperator(BlendMode m) {
    switch (m) {
        case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
        case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
        case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
        case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
        case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
        case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
        case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
        case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
        case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
        case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
        case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
        case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
        case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
        case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
        case BlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

cairo_line_join_t cairoJoin(LineJoin j) {
    return j == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND : j == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t cairoCap(LineCap c) {
    return c == LineCap::Round ? CAIRO_LINE_CAP_ROUND : c == LineCap::Square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

}  // namespace

// A scale of zero or less falls back to 1. The cairo_save here is paired with the last
// cairo_restore in the destructor.
GraphicsContext::GraphicsContext(cairo_t* cr, double scale) : cr_(cr), scale_(scale > 0 ? scale : 1) {
    cairo_save(cr_);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Stored in the order cairo_matrix_init takes, which is also the a, b, c, d, tx, ty order of
    // AffineTransform.
    double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    std::copy(v, v + 6, baseMatrix_);
    // The bottom state stays for the whole lifetime: the accessors call state_.back(), which needs
    // a non-empty stack.
    state_.push_back(State{});
}

// Undoes saves the caller left open, so the Cairo context returns to the caller at the save depth
// it came with.
GraphicsContext::~GraphicsContext() {
    while (state_.size() > 1) restoreState();
    cairo_restore(cr_);
}

// The new state starts as a copy of the current one. Code that uses cairo() directly must balance
// its own saves, or the two stacks drift apart.
void GraphicsContext::saveState() {
    cairo_save(cr_);
    state_.push_back(state_.back());
}

void GraphicsContext::restoreState() {
    if (state_.size() <= 1) return;  // unbalanced restore: ignored
    state_.pop_back();
    cairo_restore(cr_);
}

// Cairo puts the new step in front of the current transform: after scaleBy(2, 2), translate(10, 0)
// moves drawing by 20 in the outer units.
void GraphicsContext::translate(double x, double y) { cairo_translate(cr_, x, y); }
void GraphicsContext::scaleBy(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void GraphicsContext::concat(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

// Multiplies the current matrix by the inverse of the one found at construction, which cancels the
// caller's scale and offset. With a base scale of 2, a translate by 10 is 20 in device units and
// comes out as 10 again. A base that cannot be inverted yields the identity.
AffineTransform GraphicsContext::ctm() const {
    cairo_matrix_t current, base;
    cairo_get_matrix(cr_, &current);
    cairo_matrix_init(&base, baseMatrix_[0], baseMatrix_[1], baseMatrix_[2], baseMatrix_[3], baseMatrix_[4], baseMatrix_[5]);
    if (cairo_matrix_invert(&base) != CAIRO_STATUS_SUCCESS) return {};
    cairo_matrix_t rel;
    cairo_matrix_multiply(&rel, &current, &base);
    return {rel.xx, rel.yx, rel.xy, rel.yy, rel.x0, rel.y0};
}

void GraphicsContext::setShadow(Size offset, double blur, const Color& color) {
    State& s = state_.back();
    s.shadowOffset = offset;
    // A negative blur becomes 0. Offset and blur are kept in points and turned into pixels in
    // paint().
    s.shadowBlur = std::max(0.0, blur);
    s.shadowColor = color;
}

// Runs op once for the shape and, with a shadow, once more before that on an offscreen context. So
// op must be repeatable, draw only on the context it is given, and set its own path and source. It
// must not save or restore this object's state either, since s refers into state_.
template <class Op>
void GraphicsContext::paint(const Op& op) {
    const State& s = state_.back();
    cairo_operator_t blend = cairoOperator(s.blend);
    // Inside a Cairo group this is the group's surface, not the final one. The shadow needs the
    // pixel size of an image surface; other targets get the shape without it.
    cairo_surface_t* target = cairo_get_group_target(cr_);
    if (!s.shadowColor.isClear() && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        // The shadow: the shape drawn offscreen, turned into the shadow colour, blurred.
        int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
        cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* c = cairo_create(shape);
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        // The offset is added in device pixels after the transform, so rotating or scaling the
        // drawing does not turn or stretch it: 3 points down at scale 2 is 6 pixels down.
        m.x0 += s.shadowOffset.width * scale_;
        m.y0 += s.shadowOffset.height * scale_;
        cairo_set_matrix(c, &m);
        // The offscreen context has no clip from cr_, so a shape outside the clip can still cast a
        // shadow into it; the clip applies when the shadow is painted below.
        op(c);
        cairo_destroy(c);
        c = cairo_create(shadow);
        setColor(c, s.shadowColor);
        // Only the shape's alpha counts here, not its colours. A half-transparent shape with a
        // half-transparent shadow colour gives a quarter.
        cairo_mask_surface(c, shape, 0, 0);
        cairo_destroy(c);
        effects::blur(shadow, s.shadowBlur * scale_);
        cairo_save(cr_);
        // The shadow surface already matches the target pixel for pixel; keeping the transform
        // would apply it twice.
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, blend);
        cairo_set_source_surface(cr_, shadow, 0, 0);
        cairo_paint_with_alpha(cr_, s.alpha);
        cairo_restore(cr_);
        cairo_surface_destroy(shape);
        cairo_surface_destroy(shadow);
    }
    cairo_save(cr_);
    // Drawing into a group first makes alpha apply once to the finished result. Otherwise
    // overlapping parts, such as the fill and outline of text, would show through each other.
    if (s.alpha < 1) {
        cairo_push_group(cr_);
        op(cr_);
        cairo_pop_group_to_source(cr_);
        cairo_set_operator(cr_, blend);
        cairo_paint_with_alpha(cr_, std::max(0.0, s.alpha));
    } else {
        cairo_set_operator(cr_, blend);
        op(cr_);
    }
    cairo_restore(cr_);
}

void GraphicsContext::fillRect(const Rect& r) { fillPath(BezierPath::rect(r)); }

// strokePath reads width and join from the path, so the context's values are copied onto it. The
// line is centred on the edge, half of it outside r.
void GraphicsContext::strokeRect(const Rect& r) {
    BezierPath p = BezierPath::rect(r);
    p.setLineWidth(lineWidth());
    p.setLineJoin(state_.back().join);
    strokePath(p);
}

void GraphicsContext::clearRect(const Rect& r) {
    saveState();
    setBlendMode(BlendMode::Clear);
    // Shadow and alpha must be off: both are composited with a paint over the whole clip, so with
    // the Clear mode they would erase beyond r.
    clearShadow();
    setAlpha(1);
    fillRect(r);
    restoreState();
}

void GraphicsContext::fillEllipse(const Rect& r) { fillPath(BezierPath::ovalInRect(r)); }

void GraphicsContext::strokeEllipse(const Rect& r) {
    BezierPath p = BezierPath::ovalInRect(r);
    p.setLineWidth(lineWidth());
    strokePath(p);
}

void GraphicsContext::fillPath(const BezierPath& p) {
    Color c = fillColor();
    paint([&](cairo_t* cr) {
        // Cairo's save and restore do not cover the path, so a leftover one would be filled too,
        // and a leading arc would be joined to its last point.
        cairo_new_path(cr);
        p.addTo(cr);
        cairo_set_fill_rule(cr, p.usesEvenOddFillRule() ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setColor(cr, c);
        cairo_fill(cr);
    });
}

void GraphicsContext::strokePath(const BezierPath& p) {
    Color c = strokeColor();
    LineCap cap = state_.back().cap;
    paint([&](cairo_t* cr) {
        cairo_new_path(cr);
        p.addTo(cr);
        cairo_set_line_width(cr, p.lineWidth());
        cairo_set_line_join(cr, cairoJoin(p.lineJoin()));
        // Butt is also a path's default, so it counts as unset here and the context's cap is used.
        cairo_set_line_cap(cr, cairoCap(p.lineCap() != LineCap::Butt ? p.lineCap() : cap));
        setColor(cr, c);
        cairo_stroke(cr);
    });
}

void GraphicsContext::strokeLine(Point a, Point b) {
    BezierPath p;
    p.moveTo(a);
    p.lineTo(b);
    p.setLineWidth(lineWidth());
    p.setLineJoin(state_.back().join);
    p.setLineCap(state_.back().cap);
    strokePath(p);
}

// The clip can only shrink; to widen it again, call saveState before and restoreState after.
void GraphicsContext::clipToRect(const Rect& r) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr_);
}

void GraphicsContext::clipToPath(const BezierPath& p) {
    cairo_new_path(cr_);
    p.addTo(cr_);
    cairo_set_fill_rule(cr_, p.usesEvenOddFillRule() ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

// Given in the coordinates of the current transform, so the numbers change after a translate or
// scale even when the clip does not.
Rect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void GraphicsContext::drawImage(const Image& image, const Rect& r, BlendMode mode, double alpha) {
    saveState();
    // Normal means no override: the blend mode already set on the context stays in force.
    if (mode != BlendMode::Normal) setBlendMode(mode);
    paint([&](cairo_t* cr) { paintImage(cr, image, r, alpha); });
    restoreState();
}

void GraphicsContext::drawImageAt(const Image& image, Point p) { drawImage(image, Rect(p, image.size())); }

Size GraphicsContext::drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                               TextAlignment alignment, LineBreakMode mode, int numberOfLines) {
    ParagraphStyle para;
    para.alignment = alignment;
    para.lineBreakMode = mode;
    return drawText(AttributedString(text, TextAttributes{font, color, std::nullopt}, para), r, numberOfLines);
}

Size GraphicsContext::drawText(const AttributedString& text, const Rect& r, int numberOfLines) {
    // The same text drawn again (every frame) is not laid out again.
    auto kept = TextLayoutCache::forThisThread().layoutFor(text, r.width(), r.height(), numberOfLines);
    // The cache gets only the text, the size and the line limit. The origin enters here, so text
    // that merely moves asks for the same layout.
    drawTextLayout(*kept, r.origin);
    return kept->size();
}

void GraphicsContext::drawTextLayout(const TextLayout& layout, Point origin, double top, double bottom) {
    TextDrawingMode mode = textDrawingMode();
    Color fill = fillColor(), stroke = strokeColor();
    double width = lineWidth();
    // The default limits mean no restriction and take the plain fill; narrower ones fill only the
    // lines in that band.
    const bool whole = top <= -1e300 && bottom >= 1e300;
    paint([&](cairo_t* cr) {
        if (mode != TextDrawingMode::Stroke) {
            setColor(cr, fill);
            if (whole)
                layout.fill(cr, origin);
            else
                layout.fillLines(cr, origin, top, bottom);
        }
        // The outline comes after the fill, so in FillStroke mode the inner half of the line
        // covers the edge of the glyphs.
        if (mode != TextDrawingMode::Fill) {
            cairo_new_path(cr);
            layout.addPath(cr, origin);
            setColor(cr, stroke);
            cairo_set_line_width(cr, width);
            // Round joins whatever the context's setting, as mitred ones would leave spikes at
            // sharp glyph corners.
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
    });
}

// Only the position of the rectangle carries information; its width and height are passed on as 0,
// with the default paragraph style and line count.
void GraphicsContext::drawTextAt(const std::string& text, Point p, const Font& font, const Color& color) {
    drawText(AttributedString(text, TextAttributes{font, color, std::nullopt}), Rect(p.x, p.y, 0, 0));
}

}  // namespace ui
