#include "app/shell/UILabel_Custom.h"

#include "platform/ui/graphics/GraphicsContext.h"

namespace {
// Room for the outline, which reaches half its width outside the glyphs.
constexpr double kMargin = 1;
}

void UILabel_Custom::drawOutlined(ui::GraphicsContext& context, ui::Rect rect) {
    ui::Color fill = textColor();
    context.saveState();
    context.setLineWidth(1);
    context.setLineJoin(ui::LineJoin::Round);
    context.setTextDrawingMode(ui::TextDrawingMode::Stroke);
    setTextColor(ui::Color::black());
    ui::Label::drawTextInRect(context, rect);
    context.setTextDrawingMode(ui::TextDrawingMode::Fill);
    setTextColor(fill);
    ui::Label::drawTextInRect(context, rect);
    context.restoreState();
}

void UILabel_Custom::drawTextInRect(ui::GraphicsContext& context, ui::Rect rect) {
    if (text().empty() || rect.width() <= 0 || rect.height() <= 0) return;
    ui::AffineTransform t = context.ctm();
    if (!(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0)) {
        drawOutlined(context, rect);  // scaled or turned: drawn afresh
        return;
    }
    Key key{text(), font(), textColor(), textAlignment(), numberOfLines(), rect.width(), rect.height(), context.scale()};
    if (!cached_ || !(key == cachedKey_)) {
        ui::Size size{rect.width() + 2 * kMargin, rect.height() + 2 * kMargin};
        cached_ = ui::Image::draw(size, context.scale(), [&](ui::GraphicsContext& g) {
            drawOutlined(g, ui::Rect(kMargin, kMargin, rect.width(), rect.height()));
        });
        cachedKey_ = std::move(key);
    }
    if (cached_) context.drawImage(*cached_, ui::Rect(rect.x() - kMargin, rect.y() - kMargin, cached_->size().width,
                                                      cached_->size().height));
}
