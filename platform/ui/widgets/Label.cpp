/*
 * Keeps a label's text and look, and turns them into measured, placed and drawn text. The setters
 * only store a value and ask for a redraw; nothing is laid out until the label is measured or
 * drawn. Both paths start from effectiveText, which merges the label's settings into a copy of the
 * text, and measure through the calling thread's layout cache. Drawing runs from drawRect through
 * drawTextInRect to textRectForBounds, the last two virtual, so a subclass can step in at either
 * point.
 */
#include "platform/ui/widgets/Label.h"

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/text/TextLayoutCache.h"

namespace ui {

namespace {

// A label of one line does not wrap, whatever its width.
double wrapWidth(int lines, double width) { return lines == 1 ? 0 : width; }

}  // namespace

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    attributed_.reset();
    setNeedsDisplay();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    // The plain copy is kept in step because sizeThatFits and drawTextInRect test text_ alone for
    // emptiness, also when the text is attributed.
    text_ = attributed_ ? attributed_->string() : std::string();
    setNeedsDisplay();
}

void Label::setFont(Font f) {
    font_ = std::move(f);
    setNeedsDisplay();
}

void Label::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> c) {
    highlightedTextColor_ = c;
    setNeedsDisplay();
}

void Label::setHighlighted(bool h) {
    highlighted_ = h;
    setNeedsDisplay();
}

void Label::setEnabled(bool e) {
    enabled_ = e;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n) {
    // A negative count becomes 0, which means no limit.
    numberOfLines_ = std::max(0, n);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode m) {
    lineBreakMode_ = m;
    setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> c) {
    shadowColor_ = c;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size s) {
    shadowOffset_ = s;
    setNeedsDisplay();
}

AttributedString Label::effectiveText() const {
    AttributedString s = attributed_ ? *attributed_ : AttributedString(text_);
    TextAttributes defaults = s.defaults();
    if (!defaults.font) defaults.font = font_;
    // The highlight shows only where the attributed text brings no default colour of its own.
    if (!defaults.color) defaults.color = highlighted_ ? highlightedTextColor() : textColor_;
    s.setDefaults(defaults);
    ParagraphStyle para = s.paragraphStyle();
    if (!attributed_) para = ParagraphStyle{};
    // Left in an attributed text counts as not chosen: with the label set to centre it comes out
    // centred, while any other alignment of its own stays.
    if (!attributed_ || para.alignment == TextAlignment::Left) para.alignment = alignment_;
    para.lineBreakMode = lineBreakMode_;
    s.setParagraphStyle(para);
    return s;
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return Size{};
    auto layout = TextLayoutCache::forThisThread().layoutFor(effectiveText(), wrapWidth(numberOfLines_, size.width), 0,
                                                             numberOfLines_);
    Size s = layout->size();
    return Size{std::ceil(s.width), std::ceil(s.height)};
}

Rect Label::textRectForBounds(Rect b, int lines) const {
    auto layout = TextLayoutCache::forThisThread().layoutFor(effectiveText(), wrapWidth(lines, b.width()),
                                                             lines == 1 ? 0 : b.height(), lines);
    // Text taller than the bounds is held to their height and so starts at the top. With bounds at
    // y 10 and 50 high, 20 of text lands at y 10 + 15 = 25.
    double h = std::min(layout->size().height, b.height());
    return Rect(b.x(), b.y() + (b.height() - h) / 2, b.width(), h);
}

void Label::drawTextInRect(GraphicsContext& g, Rect rect) {
    // A label with no room shows nothing: laid out within no width the text would not be cut
    // and would run over whatever lies beside the label.
    if (text_.empty() || rect.width() <= 0) return;
    AttributedString s = effectiveText();
    // effectiveText fills in a default colour where the text has none, so there is one to read
    // here.
    Color color = *s.defaults().color;
    if (!enabled_) color = color.withAlpha(color.a * 0.5);
    TextAttributes d = s.defaults();
    d.color = color;
    s.setDefaults(d);
    Rect textRect = textRectForBounds(rect, numberOfLines_);
    g.saveState();
    g.setFillColor(color);
    g.setStrokeColor(color);  // stroking outlines in the text colour too
    if (shadowColor_ && !shadowColor_->isClear()) g.setShadow(shadowOffset_, 0, *shadowColor_);
    // One line is never cut by the height; more lines keep to the rect.
    if (numberOfLines_ == 1) textRect.size.height = 0;
    g.drawText(s, textRect, numberOfLines_);
    g.restoreState();
}

void Label::drawRect(GraphicsContext& g, Rect) { drawTextInRect(g, bounds()); }

}  // namespace ui
