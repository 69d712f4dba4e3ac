#pragma once

#include "platform/ui/control/Control.h"

namespace ui {

// The system's pull-to-refresh control of a table: refreshing from a pull (or
// beginRefreshing) until the owner calls endRefreshing. A pull sends value-changed.
class RefreshControl : public Control {
public:
    explicit RefreshControl(Rect frame = {});

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();
    // What the user's pull does: starts refreshing and tells the targets.
    void pull();

private:
    bool refreshing_ = false;
};

}  // namespace ui
