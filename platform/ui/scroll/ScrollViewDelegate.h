#pragma once

#include <memory>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class ScrollView;
class View;

// Every method is optional: the defaults do nothing. The scroll view holds its delegate weakly.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // On user scrolls and on programmatic offset changes (not for an unchanged offset).
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // `velocity` in points per millisecond; the delegate may change where the scroll comes to rest.
    virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    // Only after a user drag that went on moving.
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // Only after an animated programmatic offset change.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

}  // namespace ui
