/*
 * Draws the placeholder as a single vertically centred line in two passes, a dark stroked rim and
 * then the white letters.
 */
#include "app/shell/TQChannelNameTextField.h"

#include "platform/ui/graphics/GraphicsContext.h"

void TQChannelNameTextField::drawPlaceholderInRect(ui::GraphicsContext& context, ui::Rect rect) {
    const double h = font().lineHeight();
    // In a rect from 0 to 40, a line height of 20 starts at 10.
    const ui::Rect line(rect.x(), rect.midY() - h / 2, rect.width(), h);
    context.saveState();
    context.setLineWidth(kHintRimWidth);
    context.setStrokeColor(hintRimColor());
    context.setTextDrawingMode(ui::TextDrawingMode::Stroke);
    context.drawText(placeholder(), line, font(), hintRimColor(), textAlignment(), ui::LineBreakMode::TruncateTail, 1);
    // The fill must come second: it covers the inner half of the rim, leaving 2 of its 4 units
    // outside the glyphs.
    context.setFillColor(hintColor());
    context.setTextDrawingMode(ui::TextDrawingMode::Fill);
    context.drawText(placeholder(), line, font(), hintColor(), textAlignment(), ui::LineBreakMode::TruncateTail, 1);
    context.restoreState();
}
