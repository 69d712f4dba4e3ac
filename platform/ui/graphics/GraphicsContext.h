#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/text/TextTypes.h"

typedef struct _cairo cairo_t;

namespace ui {

class Image;
class Font;
class AttributedString;
class TextLayout;

enum class BlendMode {
    Normal, Clear, Copy, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn,
    SoftLight, HardLight, Difference, Exclusion, SourceIn, SourceOut, SourceAtop,
    DestinationOver, DestinationIn, DestinationOut, DestinationAtop, XOR, PlusLighter
};

enum class TextDrawingMode { Fill, Stroke, FillStroke };

// Drawing in points over a Cairo context. The context does not own the Cairo state beyond
// its lifetime: it saves on construction and restores on destruction.
class GraphicsContext {
public:
    explicit GraphicsContext(cairo_t* cr, double scale = 1);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    double scale() const { return scale_; }  // device pixels per point

    void saveState();
    void restoreState();

    // Current transform
    void translate(double x, double y);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform ctm() const;  // in points, relative to the context's origin

    // State
    void setFillColor(const Color& c) { state_.back().fill = c; }
    void setStrokeColor(const Color& c) { state_.back().stroke = c; }
    Color fillColor() const { return state_.back().fill; }
    Color strokeColor() const { return state_.back().stroke; }
    void setLineWidth(double w) { state_.back().lineWidth = w; }
    double lineWidth() const { return state_.back().lineWidth; }
    void setLineJoin(LineJoin j) { state_.back().join = j; }
    void setLineCap(LineCap c) { state_.back().cap = c; }
    void setBlendMode(BlendMode m) { state_.back().blend = m; }
    BlendMode blendMode() const { return state_.back().blend; }
    void setAlpha(double a) { state_.back().alpha = a; }
    double alpha() const { return state_.back().alpha; }
    // Later drawing casts a shadow; a clear colour or no call means none.
    void setShadow(Size offset, double blur, const Color& color);
    void clearShadow() { setShadow({}, 0, Color::clear()); }
    // Drawing lands as it is: full alpha, the normal blend, no shadow.
    bool drawsPlainly() const {
        const State& s = state_.back();
        return s.alpha >= 1 && s.blend == BlendMode::Normal && s.shadowColor.isClear();
    }
    void setTextDrawingMode(TextDrawingMode m) { state_.back().textMode = m; }
    TextDrawingMode textDrawingMode() const { return state_.back().textMode; }

    // Shapes
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void fillPath(const BezierPath& p);
    void strokePath(const BezierPath& p);  // uses the path's own line width, join and cap
    void strokeLine(Point a, Point b);

    // Clipping (intersects with the current clip)
    void clipToRect(const Rect& r);
    void clipToPath(const BezierPath& p);
    Rect clipBoundingBox() const;

    // Images: resizable images keep their caps; `alpha` multiplies the context's alpha.
    void drawImage(const Image& image, const Rect& r, BlendMode mode = BlendMode::Normal, double alpha = 1);
    void drawImageAt(const Image& image, Point p);

    // Text, laid out by Pango like the measurement calls; returns the size used.
    Size drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                  TextAlignment alignment, LineBreakMode mode, int numberOfLines = 0);
    Size drawText(const AttributedString& text, const Rect& r, int numberOfLines = 0);
    void drawTextAt(const std::string& text, Point p, const Font& font, const Color& color);
    // Text laid out already, its top-left at `origin`: drawing it lays nothing out again. Only
    // the lines reaching into [top, bottom) of the layout are drawn (all, by default).
    void drawTextLayout(const TextLayout& layout, Point origin, double top = -1e300, double bottom = 1e300);

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        LineJoin join = LineJoin::Miter;
        LineCap cap = LineCap::Butt;
        BlendMode blend = BlendMode::Normal;
        double alpha = 1;
        Size shadowOffset;
        double shadowBlur = 0;
        Color shadowColor = Color::clear();
        TextDrawingMode textMode = TextDrawingMode::Fill;
    };
    template <class Op>
    void paint(const Op& op);

    cairo_t* cr_;
    double scale_;
    double baseMatrix_[6];
    std::vector<State> state_;
};

}  // namespace ui
