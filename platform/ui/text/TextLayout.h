#pragma once

#include <memory>
#include <string>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/ClusterCap.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace ui {

// Text laid out by Pango within a width. Measurement and painting share the layout, so what
// is measured is what is drawn. Safe to use from any thread (each thread has its own Pango
// context); one TextLayout object belongs to one thread at a time.
class TextLayout {
public:
    // width <= 0: no wrapping (one line per paragraph). maxHeight <= 0: no height limit.
    // numberOfLines 0: unlimited.
    TextLayout(const AttributedString& text, double width, double maxHeight = 0, int numberOfLines = 0);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size of the lines kept (a height limit drops the lines that do not fit whole;
    // the first line is always kept).
    Size size() const { return size_; }
    int lineCount() const { return lines_; }
    int totalLineCount() const;  // before the height and line limits
    bool isTruncated() const;
    // Byte index of the character under a point (relative to the layout's origin), or -1.
    long indexAtPoint(Point p) const;
    std::optional<std::string> linkAtPoint(Point p) const;
    // Where a caret before the character at a byte index stands: its x, the top and the height
    // of its line (an index at the end stands after the last character, on an empty last line
    // when the text ends in a line break).
    Rect caretRect(long byteIndex) const;
    double firstBaseline() const;

    // Paints at `origin` (top-left) in the current source colour for unset colours.
    void fill(cairo_t* cr, Point origin) const;
    // Paints only the lines that reach into [top, bottom) of the layout (its own coordinates):
    // a part of a long text costs what its lines cost, not what the whole text does.
    void fillLines(cairo_t* cr, Point origin, double top, double bottom) const;
    // Adds the glyph outlines to the current path.
    void addPath(cairo_t* cr, Point origin) const;

    PangoLayout* pango() const { return layout_; }

private:
    AttributedString text_;
    ClusterCap shaped_;  // what Pango lays out, and the offsets between it and text_
    PangoLayout* layout_ = nullptr;
    Size size_;
    // A centred or right-aligned line cut with "…" is as wide as the layout, so Pango sets it
    // apart from the lines above it: it is moved by this much to start where they do.
    int cutLine_ = -1;
    double cutLineShift_ = 0;
    int lines_ = 0;
    double clipHeight_ = 0;

    double lineShift(int index) const { return index == cutLine_ ? cutLineShift_ : 0; }
};

// Width and height of `text` on one line.
Size textSize(const std::string& text, const Font& font);
// Size of `text` wrapped within `constraint` (a zero or huge dimension means unlimited).
Size textSize(const std::string& text, const Font& font, Size constraint,
              LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0, double lineSpacing = 0);
// The bounding rect (origin 0,0) of attributed text within `constraint`.
Rect boundingRect(const AttributedString& text, Size constraint, int numberOfLines = 0);

}  // namespace ui
