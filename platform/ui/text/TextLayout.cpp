/*
 * Turns attributed text into one Pango layout and decides how many of its lines count. The
 * constructor does all the layout work: it sets text, font, attributes, alignment and limits on
 * layout_, then walks the lines and records the kept count, the size, the clip height and the
 * shift of a cut line. The const methods read those results for hit testing, carets and drawing.
 * Callers speak in byte offsets of the source text and in points, while Pango works on the text
 * held by shaped_ and in its own integer units, so values are converted at each crossing.
 */
#include "platform/ui/text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/ui/text/PangoSupport.h"

namespace ui {

namespace {

// Widths and heights at or above this, in points, count as no limit, just as zero and negative
// ones do.
constexpr double kUnlimited = 1e7;

// Pango counts in 1/1024 of a point: 1536 units are 1.5 points, and 10.5 points become 10752
// units.
double units(int v) { return v / double(PANGO_SCALE); }
int toUnits(double v) { return static_cast<int>(std::lround(std::min(v, kUnlimited) * PANGO_SCALE)); }

// Pango keeps colour and opacity as separate attributes, so each colour takes two. Channels are
// clamped to 0..1 and scaled to 16 bits: 0.5 becomes 32768. The list takes ownership of the
// attributes inserted.
void addColor(PangoAttrList* list, const Color& c, guint start, guint end) {
    auto ch = [](double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
    PangoAttribute* fg = pango_attr_foreground_new(ch(c.r), ch(c.g), ch(c.b));
    fg->start_index = start;
    fg->end_index = end;
    pango_attr_list_insert(list, fg);
    // Pango reads an alpha of 0 as "not set" and would paint the text opaque, so fully transparent
    // text gets 1 of 65535 instead.
    PangoAttribute* alpha = pango_attr_foreground_alpha_new(std::max<guint16>(1, ch(c.a)));
    alpha->start_index = start;
    alpha->end_index = end;
    pango_attr_list_insert(list, alpha);
}

// The attribute holds its own copy of the description, so desc can be freed on return.
void addFont(PangoAttrList* list, const Font& f, guint start, guint end) {
    auto desc = pango::describe(f);
    PangoAttribute* a = pango_attr_font_desc_new(desc.get());
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

// A false value is inserted too, as an explicit "none": that is how a run switches off an
// underline set by the defaults.
void addUnderline(PangoAttrList* list, bool underline, guint start, guint end) {
    // Pango draws the line in the run's foreground colour.
    PangoAttribute* a = pango_attr_underline_new(underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE);
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

}  // namespace

// The order matters: Pango needs the text, fonts, width and ellipsis settings before lines can be
// counted, and the kept lines must be known before the cut line can be found.
TextLayout::TextLayout(const AttributedString& text, double width, double maxHeight, int numberOfLines)
    : text_(text), shaped_(pango::validUtf8(text.string())) {
    layout_ = pango_layout_new(pango::threadContext());
    const std::string utf8 = shaped_.takeText();
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));

    // Text without a default font is laid out in the 17 point system font; runs with a font of
    // their own override it.
    Font base = text.defaults().font ? *text.defaults().font : Font::systemFont(17);
    auto desc = pango::describe(base);
    pango_layout_set_font_description(layout_, desc.get());

    PangoAttrList* attrs = pango_attr_list_new();
    guint all = static_cast<guint>(utf8.size());
    // Defaults go in first, over the whole text. Pango lets the attribute inserted later win where
    // two of a kind overlap, so the runs added below override them.
    if (text.defaults().color) addColor(attrs, *text.defaults().color, 0, all);
    if (text.defaults().underline) addUnderline(attrs, *text.defaults().underline, 0, all);
    for (const auto& run : text.runs()) {
        // Both ends of a run are mapped separately, because its byte length in the source need not
        // equal its length in the layout's text. A run reaching past the end is cut to the text.
        guint s = static_cast<guint>(std::min(shaped_.toLayout(run.start), utf8.size()));
        guint e = static_cast<guint>(std::min(shaped_.toLayout(run.start + run.length), utf8.size()));
        if (run.attributes.font) addFont(attrs, *run.attributes.font, s, e);
        if (run.attributes.color) addColor(attrs, *run.attributes.color, s, e);
        if (run.attributes.underline) addUnderline(attrs, *run.attributes.underline, s, e);
    }
    pango_layout_set_attributes(layout_, attrs);
    // The layout has taken its own reference to the list, so the one from creation is dropped
    // here.
    pango_attr_list_unref(attrs);

    const ParagraphStyle& para = text.paragraphStyle();
    pango_layout_set_spacing(layout_, toUnits(std::max(0.0, para.lineSpacing)));
    // Justified text falls through to left alignment, which places the lines that are not
    // stretched, such as the last of a paragraph. Natural also ends up left.
    switch (para.alignment) {
        case TextAlignment::Center: pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER); break;
        case TextAlignment::Right: pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT); break;
        case TextAlignment::Justified: pango_layout_set_justify(layout_, TRUE); [[fallthrough]];
        default: pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT); break;
    }

    // Without a usable width Pango's own width stays unset, and only line breaks in the text start
    // new lines.
    bool wraps = width > 0 && width < kUnlimited;
    if (wraps) pango_layout_set_width(layout_, toUnits(width));
    // PANGO_WRAP_WORD_CHAR breaks between words and splits a word only when it does not fit on a
    // line by itself.
    pango_layout_set_wrap(layout_, para.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);

    bool limitHeight = maxHeight > 0 && maxHeight < kUnlimited;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (para.lineBreakMode == LineBreakMode::TruncateTail) ellipsize = PANGO_ELLIPSIZE_END;
    if (para.lineBreakMode == LineBreakMode::TruncateHead) ellipsize = PANGO_ELLIPSIZE_START;
    if (para.lineBreakMode == LineBreakMode::TruncateMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    // Pango can ellipsize only against a set width, so truncation modes have no effect on
    // unwrapped text.
    if (ellipsize != PANGO_ELLIPSIZE_NONE && wraps) {
        // A negative height is a number of lines per paragraph, a positive one a height for the
        // whole layout: a limit of 2 lines is passed as -2. INT_MAX, used when there is neither
        // limit, leaves room for every line.
        pango_layout_set_ellipsize(layout_, ellipsize);
        // Pango ellipsizes the first line of each paragraph unless told how much room there is.
        pango_layout_set_height(layout_, numberOfLines > 0 ? -numberOfLines : (limitHeight ? toUnits(maxHeight) : INT_MAX));
        // Pango takes just one of the two kinds of limit. The line count is tried first and
        // measured; if the result is too tall, the height replaces it. Three 20 point lines make
        // 60, so with maxHeight 45 the height limit takes over. The line count is enforced again
        // below.
        if (numberOfLines > 0 && limitHeight) {
            PangoRectangle logical;
            pango_layout_get_extents(layout_, nullptr, &logical);
            if (units(logical.height) > maxHeight + 1e-6) pango_layout_set_height(layout_, toUnits(maxHeight));
        }
    }

    // Keep whole lines within the limits (at least the first one).
    int total = pango_layout_get_line_count(layout_);
    // Needed even after ellipsizing, since Pango's line limit is per paragraph: two paragraphs
    // limited to 2 lines can still give 4, of which 2 are kept.
    int keep = numberOfLines > 0 ? std::min(total, numberOfLines) : total;
    double w = 0, bottom = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    int index = 0;
    do {
        if (index >= keep) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        double lineBottom = units(logical.y + logical.height);
        // With 20 point lines and maxHeight 50 the bottoms are 20, 40 and 60, so the loop stops at
        // the third line with two kept and a height of 40. The first line is exempt, and the small
        // tolerance absorbs rounding.
        if (index > 0 && limitHeight && lineBottom > maxHeight + 1e-6) break;
        w = std::max(w, units(logical.width));
        bottom = lineBottom;
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    lines_ = std::max(1, index);
    size_ = Size{w, bottom};
    // Zero means nothing needs cutting off. Otherwise the layout still holds the dropped lines,
    // and drawing has to stop at this height.
    clipHeight_ = lines_ < total ? bottom : 0;

    // The last kept line, when Pango cut it, starts where the line before it in its paragraph
    // starts (left-aligned lines start together anyway).
    if (ellipsize != PANGO_ELLIPSIZE_NONE && para.alignment != TextAlignment::Left && lines_ >= 2 &&
        pango_layout_is_ellipsized(layout_)) {
        PangoLayoutLine* cut = pango_layout_get_line_readonly(layout_, lines_ - 1);
        // A cut line that opens its paragraph has no earlier line to match, so it stays where
        // Pango put it.
        if (cut && !cut->is_paragraph_start) {
            PangoLayoutIter* lines = pango_layout_get_iter(layout_);
            PangoRectangle placedBefore{}, placedLast{};
            int i = 0;
            // Line extents include the alignment offset only through the iterator, hence this
            // second walk. If the line before starts at x 30 and the cut one at 0, the shift is
            // 30.
            do {
                if (i == lines_ - 2) pango_layout_iter_get_line_extents(lines, nullptr, &placedBefore);
                if (i == lines_ - 1) pango_layout_iter_get_line_extents(lines, nullptr, &placedLast);
            } while (++i < lines_ && pango_layout_iter_next_line(lines));
            pango_layout_iter_free(lines);
            cutLine_ = lines_ - 1;
            cutLineShift_ = units(placedBefore.x - placedLast.x);
        }
    }
}

TextLayout::~TextLayout() {
    if (layout_) g_object_unref(layout_);
}

// Counts what the Pango layout holds; when Pango has ellipsized, that is already the shortened
// set.
int TextLayout::totalLineCount() const { return pango_layout_get_line_count(layout_); }

// Text can be cut in two ways: by Pango with an ellipsis, or by the constructor leaving out whole
// lines.
bool TextLayout::isTruncated() const {
    return pango_layout_is_ellipsized(layout_) || lines_ < pango_layout_get_line_count(layout_);
}

// The bounds are checked first because the layout may hold dropped lines below size_. Pango's
// index is the start of the character hit, whichever half the point is in, and is mapped back to a
// source offset.
long TextLayout::indexAtPoint(Point p) const {
    if (p.x < 0 || p.y < 0 || p.x > size_.width + 1e-6 || p.y > size_.height + 1e-6) return -1;
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(layout_, toUnits(p.x), toUnits(p.y), &index, &trailing)) return -1;
    return static_cast<long>(shaped_.toSource(static_cast<size_t>(index)));
}

std::optional<std::string> TextLayout::linkAtPoint(Point p) const {
    long i = indexAtPoint(p);
    if (i < 0) return std::nullopt;
    return text_.linkAt(static_cast<size_t>(i));
}

// Negative indexes count as 0 and those past the end as the end. The strong cursor is the one
// used, which matters where left-to-right and right-to-left text meet.
Rect TextLayout::caretRect(long byteIndex) const {
    int length = 0;
    const char* text = pango_layout_get_text(layout_);
    if (text) length = static_cast<int>(std::strlen(text));
    int index = static_cast<int>(
        std::clamp<long>(static_cast<long>(shaped_.toLayout(static_cast<size_t>(std::max(0L, byteIndex)))), 0, length));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout_, index, &strong, nullptr);
    return Rect(units(strong.x), units(strong.y), 0, units(strong.height));
}

double TextLayout::firstBaseline() const { return units(pango_layout_get_baseline(layout_)); }

// Pango draws a layout as a whole and cannot move one line, so a layout with a shifted line is
// painted line by line.
void TextLayout::fill(cairo_t* cr, Point origin) const {
    if (cutLine_ >= 0) {
        fillLines(cr, origin, 0, size_.height);
        return;
    }
    cairo_save(cr);
    if (clipHeight_ > 0) {
        // The clip reaches far out on both sides so that it cuts only vertically and glyphs
        // overhanging the edges stay whole.
        cairo_rectangle(cr, origin.x - kUnlimited / 2, origin.y, kUnlimited, clipHeight_);
        cairo_clip(cr);
    }
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
}

// With 20 point lines, the range 25 to 45 skips the line at 0..20, draws those at 20..40 and
// 40..60, and stops at the one starting at 60.
void TextLayout::fillLines(cairo_t* cr, Point origin, double top, double bottom) const {
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    int index = 0;
    do {
        if (index++ >= lines_) break;
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        // In a do-while loop, continue still runs the condition, which advances the iterator;
        // index has already been counted up, so lineShift gets the right line.
        if (units(y1) <= top) continue;
        if (units(y0) >= bottom) break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        // Pango draws a single line from its left end on the baseline, so the alignment offset and
        // the shift are added by hand.
        cairo_move_to(cr, origin.x + units(logical.x) + lineShift(index - 1),
                      origin.y + units(pango_layout_iter_get_baseline(it)));
        pango_cairo_show_layout_line(cr, line);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

// A path cannot be clipped the way painting is, so when lines were dropped or shifted only the
// kept ones are added, one at a time.
void TextLayout::addPath(cairo_t* cr, Point origin) const {
    cairo_move_to(cr, origin.x, origin.y);
    if (clipHeight_ <= 0 && cutLine_ < 0) {
        pango_cairo_layout_path(cr, layout_);
        return;
    }
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    int index = 0;
    do {
        if (index++ >= lines_) break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        int baseline = pango_layout_iter_get_baseline(it);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        cairo_move_to(cr, origin.x + units(logical.x) + lineShift(index - 1), origin.y + units(baseline));
        pango_cairo_layout_line_path(cr, line);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

Size textSize(const std::string& text, const Font& font) {
    TextLayout layout(AttributedString(text, TextAttributes{font, std::nullopt, std::nullopt}), 0);
    return layout.size();
}

// The truncating modes act only when the constraint's width is a real limit.
Size textSize(const std::string& text, const Font& font, Size constraint, LineBreakMode mode, int numberOfLines,
              double lineSpacing) {
    ParagraphStyle para;
    para.lineBreakMode = mode;
    para.lineSpacing = lineSpacing;
    AttributedString s(text, TextAttributes{font, std::nullopt, std::nullopt}, para);
    TextLayout layout(s, constraint.width, constraint.height, numberOfLines);
    return layout.size();
}

Rect boundingRect(const AttributedString& text, Size constraint, int numberOfLines) {
    TextLayout layout(text, constraint.width, constraint.height, numberOfLines);
    return Rect(Point{}, layout.size());
}

}  // namespace ui
