/*
 * Draws an ellipse over a clear background, so the corners stay see-through; a square rectangle
 * gives a circle.
 */
#include "app/spare/XHCircleView.h"

#include "platform/ui/graphics/GraphicsContext.h"

XHCircleView::XHCircleView(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::Color::clear()); }

void XHCircleView::drawRect(ui::GraphicsContext& context, ui::Rect rect) {
    context.setFillColor(dotColor());
    context.fillEllipse(ui::Rect(0, 0, rect.width(), rect.height()));
}
