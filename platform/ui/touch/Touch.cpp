/*
 * Converts the stored window positions with the view's geometry at the time of the call, so
 * current and previous locations share one frame.
 */
#include "platform/ui/touch/Touch.h"

#include "platform/ui/view/Window.h"

namespace ui {

Point Touch::locationInView(const std::shared_ptr<View>& view) const {
    if (!view) return location_;
    return view->convertPointFromView(location_, nullptr);
}

Point Touch::previousLocationInView(const std::shared_ptr<View>& view) const {
    if (!view) return previous_;
    return view->convertPointFromView(previous_, nullptr);
}

}  // namespace ui
