/*
 * Tracks whether a refresh is running; only pull notifies the targets, and a pull during a running
 * refresh does nothing.
 */
#include "platform/ui/control/RefreshControl.h"

namespace ui {

RefreshControl::RefreshControl(Rect frame) : Control(frame) {}

void RefreshControl::beginRefreshing() { refreshing_ = true; }

void RefreshControl::endRefreshing() { refreshing_ = false; }

void RefreshControl::pull() {
    if (refreshing_) return;
    refreshing_ = true;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
