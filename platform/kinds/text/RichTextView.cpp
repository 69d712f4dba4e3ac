/*
 * Draws attributed text and reports taps on its links. The text is stored as given, and
 * effectiveText makes a copy with the view's font, colours and spacing filled in. Fitting, drawing
 * and link lookup all use that copy, so a link is looked up in the same text that was drawn. The
 * setters store their value and ask for a redraw.
 */
#include "platform/kinds/text/RichTextView.h"

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/touch/TapGestureRecognizer.h"

namespace kinds {

RichTextView::RichTextView(ui::Rect frame) : ui::View(frame) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
}

void RichTextView::attachTap() {
    // Keeps repeated calls from adding a second tap, which would run the handler twice for one
    // touch.
    if (!gestureRecognizers().empty()) return;
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.state() != ui::GestureRecognizerStateRecognized || !linkHandler_) return;
        if (auto link = linkAtPoint(g.locationInView(shared_from_this()))) {
            // The copy keeps the function alive while it runs, even if the handler sets a new one
            // on this view.
            auto handler = linkHandler_;
            handler(*link);
        }
    });
    addGestureRecognizer(tap);
}

void RichTextView::setAttributedText(ui::AttributedString text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void RichTextView::setText(const std::string& text) { setAttributedText(ui::AttributedString(text)); }

void RichTextView::setFont(ui::Font f) {
    font_ = std::move(f);
    setNeedsDisplay();
}

void RichTextView::setTextColor(ui::Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void RichTextView::setLinkColor(ui::Color c) {
    linkColor_ = c;
    setNeedsDisplay();
}

void RichTextView::setLineSpacing(double spacing) {
    lineSpacing_ = spacing;
    setNeedsDisplay();
}

void RichTextView::setTextContainerInset(ui::EdgeInsets e) {
    inset_ = e;
    setNeedsDisplay();
}

// Font and colour from the text win over the view's, but line spacing works the other way: once
// set on the view, it replaces the one in the text's paragraph style.
ui::AttributedString RichTextView::effectiveText() const {
    ui::AttributedString out = text_;
    ui::TextAttributes defaults = out.defaults();
    if (!defaults.font) defaults.font = font_;
    if (!defaults.color) defaults.color = textColor_;
    out.setDefaults(defaults);
    ui::ParagraphStyle paragraph = out.paragraphStyle();
    if (lineSpacing_) paragraph.lineSpacing = *lineSpacing_;
    out.setParagraphStyle(paragraph);
    // Links without a colour of their own take the link colour.
    for (const auto& run : text_.runs())
        if (run.attributes.link && !run.attributes.color) {
            ui::TextAttributes colour;
            colour.color = linkColor_;
            // Changes go into out while the loop walks text_, so the runs being visited stay
            // unchanged.
            out.addAttributes(run.start, run.length, colour);
        }
    return out;
}

// Rounds up, so a height of 40.2 becomes 41 and the last line is not cut off by a fraction.
ui::Size RichTextView::sizeForAttributedString(const ui::AttributedString& text, double width) {
    ui::Rect r = ui::boundingRect(text, {width, 0});
    return {std::ceil(r.width()), std::ceil(r.height())};
}

ui::Rect RichTextView::textRect() const { return bounds().inset(inset_); }

// A width of zero or less means the current width. The result keeps the full width rather than the
// text's own: with width 200 and insets of 10 the text is measured at 180, and a text height of 41
// gives 200 by 61.
ui::Size RichTextView::sizeThatFits(ui::Size size) const {
    double width = size.width > 0 ? size.width : bounds().width();
    ui::Size text = sizeForAttributedString(effectiveText(), width - inset_.left - inset_.right);
    return {width, text.height + inset_.top + inset_.bottom};
}

// The layout starts at its own origin, so the point is shifted by the text rectangle's corner.
// With insets of 10 and bounds at zero, a touch at (15, 12) is looked up at (5, 2).
std::optional<std::string> RichTextView::linkAtPoint(ui::Point p) const {
    ui::Rect r = textRect();
    ui::TextLayout layout(effectiveText(), r.width());
    return layout.linkAtPoint({p.x - r.x(), p.y - r.y()});
}

void RichTextView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect r = textRect();
    // Side insets that use up the whole width leave no room for text, so nothing is drawn.
    if (r.width() <= 0) return;
    context.drawText(effectiveText(), r);
}

}  // namespace kinds
