#pragma once

#include <memory>

#include "app/spare/XHCircleView.h"
#include "platform/kinds/badge/BadgeView.h"

// A badge and a red dot hung on any view (kept in the view's attached state).
class XHBadgeView {
public:
    static constexpr const char* kBadgeViewKey = "XHBadgeViewKey";
    static constexpr const char* kBadgeViewFrameKey = "XHBadgeViewFrameKey";
    static constexpr const char* kCircleBadgeViewKey = "XHCircleBadgeViewKey";

    // The frame a badge made later gets; the zero rectangle until set.
    static ui::Rect badgeViewFrame(const ui::View& view);
    static void setBadgeViewFrame(ui::View& view, ui::Rect frame);
    // The view's badge, made at the stored frame and added on first use.
    static std::shared_ptr<kinds::BadgeView> badgeView(ui::View& view);
    // The view's red dot just outside its top right corner, made and added on first use.
    static std::shared_ptr<XHCircleView> setupCircleBadge(ui::View& view);
};
