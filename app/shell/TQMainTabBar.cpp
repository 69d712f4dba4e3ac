/*
 * Lays out the tab bar over the base class's own layout and widens its touch area to take in the
 * raised button. Both methods tell the compose button from the tab buttons by its type, so a tab
 * button derived from ui::Button would be taken for it.
 */
#include "app/shell/TQMainTabBar.h"

#include "platform/ui/control/Button.h"

namespace {
bool isPlainButton(const ui::View& view) { return dynamic_cast<const ui::Button*>(&view) != nullptr; }
}  // namespace

void TQMainTabBar::layoutSubviews() {
    ui::TabBar::layoutSubviews();
    const ui::Rect b = bounds();
    const double slot = b.width() / kSlots;
    int n = 0;
    for (const auto& sub : subviews()) {
        if (isPlainButton(*sub)) {
            sub->setFrame(ui::Rect(0, 0, kComposeSize, kComposeSize));
            sub->setCenter(ui::Point(b.width() * 0.5, kComposeCenterY));
        } else if (sub->isControl()) {
            sub->setFrame(ui::Rect(slot * n, 0, slot, b.height()));
            // Steps 0, 1, 3, 4: on a bar 375 wide the slots are 75 wide and the tab buttons start
            // at 0, 75, 225 and 300.
            n = n == 1 ? 3 : n + 1;  // the middle slot is the compose button's
        }
    }
}

// The compose button reaches above the bar; touches there are the button's too.
bool TQMainTabBar::pointInside(ui::Point point, const ui::Event* event) const {
    if (ui::TabBar::pointInside(point, event)) return true;
    for (const auto& sub : subviews())
        if (isPlainButton(*sub) && !sub->isHidden() && sub->isUserInteractionEnabled() && sub->frame().contains(point))
            return true;
    return false;
}
