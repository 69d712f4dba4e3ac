#pragma once

#include "platform/ui/controller/TabBar.h"

// The main tab bar: five equal slots, the four tab buttons in slots 0, 1, 3 and 4 and the
// raised compose button (the bar's one plain button) centred over the middle slot, standing
// 11 points above the bar, where it still takes touches.
class TQMainTabBar : public ui::TabBar {
public:
    static constexpr double kSlots = 5;
    static constexpr double kComposeSize = 56;
    static constexpr double kComposeCenterY = 17;
    // How far the compose button stands above the bar.
    static constexpr double kComposeReach = kComposeSize / 2 - kComposeCenterY;

    using ui::TabBar::TabBar;

    void layoutSubviews() override;
    bool pointInside(ui::Point point, const ui::Event* event) const override;
};
