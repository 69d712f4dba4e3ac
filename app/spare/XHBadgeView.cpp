/*
 * Hangs a badge and a dot on a view by storing them under keys in the view's attached state, which
 * makes repeated calls return the same object. The badge's frame is stored as text and must be set
 * before badgeView() first runs.
 */
#include "app/spare/XHBadgeView.h"

#include <cstdio>
#include <string>

namespace {

// The rectangle's text form, "{{x, y}, {w, h}}".
std::string rectString(ui::Rect r) {
    char text[160];
    // %g keeps six significant digits, so 1234.567 is read back as 1234.57.
    std::snprintf(text, sizeof text, "{{%g, %g}, {%g, %g}}", r.x(), r.y(), r.width(), r.height());
    return text;
}

ui::Rect rectFromString(const std::string& s) {
    double x = 0, y = 0, w = 0, h = 0;
    // Text that doesn't yield all four numbers counts as the zero rectangle.
    if (std::sscanf(s.c_str(), "{{%lf, %lf}, {%lf, %lf}}", &x, &y, &w, &h) != 4) return {};
    return ui::Rect(x, y, w, h);
}

}  // namespace

ui::Rect XHBadgeView::badgeViewFrame(const ui::View& view) {
    auto stored = view.attached<std::string>(kBadgeViewFrameKey);
    return stored ? rectFromString(*stored) : ui::Rect();
}

void XHBadgeView::setBadgeViewFrame(ui::View& view, ui::Rect frame) {
    view.setAttachedObject(kBadgeViewFrameKey, std::make_shared<std::string>(rectString(frame)));
}

std::shared_ptr<kinds::BadgeView> XHBadgeView::badgeView(ui::View& view) {
    if (auto badge = view.attached<kinds::BadgeView>(kBadgeViewKey)) return badge;
    // The stored frame is read only here; setting it later doesn't move an existing badge.
    auto badge = std::make_shared<kinds::BadgeView>(badgeViewFrame(view));
    view.addSubview(badge);
    view.setAttachedObject(kBadgeViewKey, badge);
    return badge;
}

std::shared_ptr<XHCircleView> XHBadgeView::setupCircleBadge(ui::View& view) {
    view.setOpaque(false);
    // The dot starts at x = width, outside the bounds, so clipping would hide it.
    view.setClipsToBounds(false);
    if (auto dot = view.attached<XHCircleView>(kCircleBadgeViewKey)) return dot;
    auto dot = std::make_shared<XHCircleView>(ui::Rect(view.bounds().width(), 0, 8, 8));
    view.addSubview(dot);
    view.setAttachedObject(kCircleBadgeViewKey, dot);
    return dot;
}
