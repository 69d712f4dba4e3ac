/*
 * Measures a short text, derives a pill from it and paints both. One measurement serves
 * sizeThatFits() and drawing, so a view given its fitting size shows the whole pill. The setters
 * only ask for a repaint; the frame stays as it is until the owner sizes it again.
 */
#include "platform/kinds/badge/BadgeView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/TextLayout.h"

namespace kinds {

BadgeView::BadgeView(ui::Rect frame) : ui::View(frame) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void BadgeView::setBadgeText(std::string text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void BadgeView::setBadgeColor(ui::Color c) {
    badgeColor_ = c;
    setNeedsDisplay();
}

void BadgeView::setTextColor(ui::Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void BadgeView::setFont(ui::Font f) {
    font_ = std::move(f);
    setNeedsDisplay();
}

ui::Size BadgeView::pillSize() const {
    if (text_.empty()) return {};
    ui::Size t = ui::textSize(text_, font_);
    double h = std::ceil(t.height) + 2 * kVerticalPadding;
    // Never narrower than tall: a 5 by 16 text gives height 18 and width max(18, 17) = 18, a
    // circle.
    double w = std::max(h, std::ceil(t.width) + 2 * kHorizontalPadding);
    return {w, h};
}

ui::Rect BadgeView::pillRect() const {
    ui::Rect b = bounds();
    ui::Size s = pillSize();
    s.width = std::min(s.width, b.width());
    s.height = std::min(s.height, b.height());
    return ui::Rect(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height);
}

ui::Size BadgeView::sizeThatFits(ui::Size) const { return pillSize(); }

void BadgeView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect pill = pillRect();
    if (pill.isEmpty()) return;
    context.setFillColor(badgeColor_);
    context.fillPath(ui::BezierPath::roundedRect(pill, pill.height() / 2));
    // The side inset stops at half the width, so an 8 wide pill leaves a text width of 0, not -4.
    ui::Rect textRect = pill.insetBy(std::min(kHorizontalPadding, pill.width() / 2), kVerticalPadding);
    context.drawText(text_, textRect, font_, textColor_, ui::TextAlignment::Center, ui::LineBreakMode::TruncateTail, 1);
}

}  // namespace kinds
