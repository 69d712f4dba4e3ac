#include "app/shell/UILabel_Custom.h"

#include "platform/ui/graphics/GraphicsContext.h"

void UILabel_Custom::drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) {
    ui::Color fill = textColor();
    context.setLineWidth(1);
    context.setLineJoin(ui::LineJoin::Round);
    context.setTextDrawingMode(ui::TextDrawingMode::Stroke);
    setTextColor(ui::Color::black());
    ui::Label::drawTextInRect(context, rect);
    context.setTextDrawingMode(ui::TextDrawingMode::Fill);
    setTextColor(fill);
    ui::Label::drawTextInRect(context, rect);
}
