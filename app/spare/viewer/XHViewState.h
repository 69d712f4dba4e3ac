#pragma once

#include <map>
#include <memory>

#include "platform/ui/view/View.h"

// The geometry an image view had before the viewer lifted it out: superview, untransformed
// frame, transform and touch setting. States are kept per view by identity and hold the view
// and its superview weakly, so they never keep a screen alive; the viewer drops them when it
// closes.
class XHViewState {
public:
    std::weak_ptr<ui::View> superview;
    ui::Rect frame;
    ui::AffineTransform transform;
    bool userInteratctionEnabled = true;

    // The state of `view`, made empty on first request.
    static std::shared_ptr<XHViewState> viewStateForView(const std::shared_ptr<ui::View>& view);
    // The state of `view` when one was taken; nothing otherwise.
    static std::shared_ptr<XHViewState> existingStateForView(const std::shared_ptr<ui::View>& view);
    // Forgets the state of `view`.
    static void removeViewStateForView(const ui::View* view);
    static size_t count();

    void setStateWithView(ui::View& view);
};
