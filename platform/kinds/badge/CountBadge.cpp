/*
 * Turns a number into badge text, visibility and frame. Each count change and each move to a
 * superview runs place() again, since both the text width and the parent's width decide the frame.
 */
#include "platform/kinds/badge/CountBadge.h"

#include <algorithm>

namespace kinds {

std::shared_ptr<CountBadge> CountBadge::onView(const std::shared_ptr<ui::View>& view, long count) {
    auto badge = std::make_shared<CountBadge>();
    badge->setCount(count);
    if (view) view->addSubview(badge);
    return badge;
}

CountBadge::CountBadge() {
    setFont(ui::Font::boldSystemFont(11));
    setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
    setHidden(true);
}

void CountBadge::setCount(long count) {
    count_ = count;
    setBadgeText(count <= 0 ? "" : count > 99 ? "99+" : std::to_string(count));
    setHidden(count <= 0);
    place();
}

void CountBadge::didMoveToSuperview() { place(); }

// Sized to the text and centred on the superview's top-right corner.
void CountBadge::place() {
    auto parent = superview();
    ui::Size s = sizeThatFits({});
    double h = std::max(kHeight, s.height), w = std::max(h, s.width);
    double right = parent ? parent->bounds().width() : frame().maxX();
    // The centre sits 4 in from the corner both ways: an 18 by 18 badge on a 50 wide parent gets x
    // 37, y -5.
    setFrame(ui::Rect(right - w / 2 - 4, -h / 2 + 4, w, h));
}

}  // namespace kinds
