#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/scroll/ScrollViewDelegate.h"
#include "platform/ui/view/Observable.h"
#include "platform/ui/view/View.h"

namespace ui {

class ScrollPanRecognizer;

enum class ScrollIndicatorStyle { Default, Black, White };

// A view whose bounds origin is the content offset. Users drag it with a pan recogniser (it
// then decelerates or snaps to a page on the clock); code moves it plainly or animated.
class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    // ---- content ----
    Point contentOffset() const { return offset_.get(); }
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return size_.get(); }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return inset_.get(); }
    void setContentInset(EdgeInsets inset);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets e) { indicatorInsets_ = e; }
    Observable<Point>& contentOffsetObservable() { return offset_; }
    Observable<Size>& contentSizeObservable() { return size_; }
    Observable<EdgeInsets>& contentInsetObservable() { return inset_; }
    // The offsets the content can rest at (insets included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    void scrollRectToVisible(Rect rect, bool animated);

    // ---- behaviour ----
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    ScrollIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(ScrollIndicatorStyle s) { indicatorStyle_ = s; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool d) { delaysContentTouches_ = d; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool c);
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // A finger rests on the content: from the moment a touch lands until it lifts or is
    // cancelled, whichever recogniser (the drag, a row's tap or long press) took it.
    bool isTracking() const;
    bool isScrollAnimating() const { return animationKind_ != AnimationKind::None; }

    // ---- zooming ----
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double s) { minZoom_ = s; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double s) { maxZoom_ = s; }
    bool isZooming() const { return false; }

    // ---- delegate (held weakly) ----
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- the user's drag (the pan recogniser calls these) ----
    void beginDragging();
    // `translation` from where the drag began, in points.
    void dragTo(Point translation);
    // `velocity` in points per second.
    void endDragging(Point velocity);
    // The status-bar tap: back to the top when allowed.
    void scrollToTop();
    const std::shared_ptr<ScrollPanRecognizer>& panGestureRecognizer();

    // True when drags along that axis move the content.
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

    // Deceleration and paging animations advance at this rate.
    static constexpr double kFrameInterval = 1.0 / 60;
    static constexpr double kAnimatedOffsetDuration = 0.3;

protected:
    // Subclasses (tables, collections) lay out visible content after the offset moved.
    virtual void contentOffsetDidChange() {}
    void willMoveToWindow(const std::shared_ptr<Window>& window) override;
    void frameDidChange() override;
    // A horizontal swipe on content that does not scroll sideways (table rows take it).
    virtual bool horizontalSwipe(Point /*start*/, double /*dx*/) { return false; }
    friend class ScrollPanRecognizer;

private:
    enum class AnimationKind { None, Programmatic, Deceleration };
    void applyOffset(Point p);
    Point clamp(Point p) const;
    void startAnimation(Point target, double duration, AnimationKind kind);
    void stopAnimation();
    void step();

    Observable<Point> offset_;
    Observable<Size> size_;
    Observable<EdgeInsets> inset_;
    EdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true, paging_ = false, bounces_ = true;
    bool alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true, showsHorizontal_ = true;
    ScrollIndicatorStyle indicatorStyle_ = ScrollIndicatorStyle::Default;
    bool scrollsToTop_ = true, delaysContentTouches_ = true, canCancelContentTouches_ = true;
    bool dragging_ = false, decelerating_ = false;
    double zoomScale_ = 1, minZoom_ = 1, maxZoom_ = 1;
    std::weak_ptr<ScrollViewDelegate> delegate_;

    Point dragStartOffset_;
    AnimationKind animationKind_ = AnimationKind::None;
    Point animFrom_, animTo_;
    double animStart_ = 0, animDuration_ = 0;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<ScrollPanRecognizer> pan_;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace ui
