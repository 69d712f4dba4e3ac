/*
 * Moves content by changing the bounds origin, whether the request comes from code, a drag or an
 * animation. These paths meet in applyOffset(), which updates the offset and bounds, then tells
 * the subclass and the delegate. A drag runs through beginDragging(), dragTo() and endDragging(),
 * which picks a resting target and may start a deceleration. A single timer serves both
 * decelerations and animated offsets, so starting one ends the other, and animationKind_ tells
 * step() which delegate call finishes it.
 */
#include "platform/ui/scroll/ScrollView.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/scroll/ScrollPanRecognizer.h"

namespace ui {

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
    if (timer_) timer_->invalidate();
}

const std::shared_ptr<ScrollPanRecognizer>& ScrollView::panGestureRecognizer() {
    // Made on demand because shared_from_this() needs an owning shared_ptr, which does not exist
    // yet during construction. Entering a window also triggers it.
    if (!pan_) {
        pan_ = std::make_shared<ScrollPanRecognizer>(std::static_pointer_cast<ScrollView>(shared_from_this()));
        pan_->setCancelsTouchesInView(canCancelContentTouches_);
        pan_->setDelaysTouchesEnded(false);
        addGestureRecognizer(pan_);
    }
    return pan_;
}

bool ScrollView::isTracking() const {
    // The pan sees every touch that lands on the content and keeps it until it ends, also
    // after another recogniser won it; so the touch's own life answers, not the pan's state.
    return pan_ && pan_->hasActiveTouches();
}

void ScrollView::setCanCancelContentTouches(bool c) {
    canCancelContentTouches_ = c;
    if (pan_) pan_->setCancelsTouchesInView(c);
}

void ScrollView::willMoveToWindow(const std::shared_ptr<Window>& window) {
    if (window) panGestureRecognizer();
}

// A new size changes which content is visible even when the offset stays the same, so subclasses
// get the same hook.
void ScrollView::frameDidChange() { contentOffsetDidChange(); }

Point ScrollView::minimumContentOffset() const {
    EdgeInsets in = inset_.get();
    return {-in.left, -in.top};
}

Point ScrollView::maximumContentOffset() const {
    EdgeInsets in = inset_.get();
    Size s = size_.get();
    Rect b = bounds();
    Point lo = minimumContentOffset();
    // Content 1000 high with a bottom inset of 20 in a 480-high view can rest as far down as 540.
    // Content shorter than the view would give a value below the minimum; taking the larger one
    // pins it to the start and keeps the range valid for std::clamp.
    return {std::max(lo.x, s.width + in.right - b.width()), std::max(lo.y, s.height + in.bottom - b.height())};
}

Point ScrollView::clamp(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool ScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

void ScrollView::applyOffset(Point p) {
    if (p == offset_.get()) return;
    // Holds the view alive in case a callback drops the last outside reference to it.
    auto keep = shared_from_this();
    Rect b = bounds();
    offset_.set(p);
    // Bounds change before the hook, so subclasses lay out against the new visible area, and the
    // delegate is told after that layout.
    setBounds(Rect(p, b.size));
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // A running animation must stop first, or its next step would overwrite the offset set here.
    // The new offset is used as given, without clamping.
    if (animationKind_ == AnimationKind::Programmatic || animationKind_ == AnimationKind::Deceleration) {
        bool wasDecelerating = decelerating_;
        stopAnimation();
        decelerating_ = false;
        (void)wasDecelerating;
    }
    if (!animated || offset == offset_.get()) {
        applyOffset(offset);
        return;
    }
    startAnimation(offset, kAnimatedOffsetDuration, AnimationKind::Programmatic);
}

void ScrollView::setContentSize(Size size) {
    if (size == size_.get()) return;
    size_.set(size);
}

void ScrollView::setContentInset(EdgeInsets inset) {
    if (inset == inset_.get()) return;
    inset_.set(inset);
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
    Rect b = bounds();
    Point target = b.origin;
    if (rect.maxY() > b.maxY()) target.y = rect.maxY() - b.height();
    // Checked after the far edge, so a rectangle taller than the view shows its top. With 400
    // visible from y 100, a rectangle from 480 to 1000 first gives 600, then 480; one from 480 to
    // 560 gives 160.
    if (rect.minY() < target.y) target.y = rect.minY();
    if (rect.maxX() > b.maxX()) target.x = rect.maxX() - b.width();
    if (rect.minX() < target.x) target.x = rect.minX();
    setContentOffset(clamp(target), animated);
}

void ScrollView::beginDragging() {
    stopAnimation();
    decelerating_ = false;
    dragging_ = true;
    // dragTo() measures from this fixed point with the total translation, so repeated calls do not
    // accumulate error.
    dragStartOffset_ = offset_.get();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point translation) {
    if (!dragging_) return;
    Point want{dragStartOffset_.x - (scrollsHorizontally() ? translation.x : 0),
               dragStartOffset_.y - (scrollsVertically() ? translation.y : 0)};
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Beyond an edge the content follows at half the distance: with a minimum of 0, a wanted
    // offset of -40 becomes -20. Without bouncing it stops at the edge.
    auto band = [this](double v, double a, double b) {
        if (v < a) return bounces_ ? a - (a - v) / 2 : a;
        if (v > b) return bounces_ ? b + (v - b) / 2 : b;
        return v;
    };
    applyOffset({band(want.x, lo.x, hi.x), band(want.y, lo.y, hi.y)});
}

void ScrollView::endDragging(Point velocity) {
    if (!dragging_) return;
    auto keep = shared_from_this();
    Point cur = offset_.get();
    Point target;
    if (paging_) {
        Rect b = bounds();
        auto page = [](double off, double size, double v) {
            if (size <= 0) return off;
            double pos = off / size;
            // Velocity is the finger's, opposite in sign to the offset's change. At offset 400
            // with 320-wide pages the position is 1.25: a release at -500 goes up to page 2 (640),
            // one at +500 down to page 1 (320), and a slow one rounds to page 1.
            double idx = std::fabs(v) > 300 ? (v < 0 ? std::ceil(pos) : std::floor(pos)) : std::round(pos);
            return idx * size;
        };
        target = clamp({page(cur.x, b.width(), velocity.x), page(cur.y, b.height(), velocity.y)});
    } else {
        // The content glides on for about half a second of the release speed.
        target = clamp({cur.x - (scrollsHorizontally() ? velocity.x * 0.5 : 0),
                        cur.y - (scrollsVertically() ? velocity.y * 0.5 : 0)});
    }
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, {-velocity.x / 1000, -velocity.y / 1000}, target);
    // Clamped again so that the animation ends within the resting range even if the delegate call
    // altered the target, the insets or the content size.
    target = clamp(target);
    dragging_ = false;
    // Content held beyond an edge counts as decelerating even at zero speed, since its clamped
    // target differs from where it is.
    bool willDecelerate = target != cur;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
    if (!willDecelerate) return;
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    double speed = std::hypot(velocity.x, velocity.y);
    double distance = std::hypot(target.x - cur.x, target.y - cur.y);
    // Twice the distance over the speed is the time an even slowdown to rest takes: 500 points at
    // 1000 per second give 1 s. A glide cut to 100 points by an edge gives 0.2, raised to 0.3.
    // Speeds of 1 or less skip the division.
    double duration = paging_ ? 0.3 : std::clamp(speed > 1 ? 2 * distance / speed : 0.3, 0.3, 2.5);
    startAnimation(target, duration, AnimationKind::Deceleration);
}

void ScrollView::scrollToTop() {
    if (!scrollsToTop_) return;
    if (auto d = delegate())
        if (!d->scrollViewShouldScrollToTop(*this)) return;
    Point top{offset_.get().x, minimumContentOffset().y};
    // Not animated, so the content is already at the top when the delegate hears of it.
    setContentOffset(top, false);
    if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
}

void ScrollView::startAnimation(Point target, double duration, AnimationKind kind) {
    stopAnimation();
    animationKind_ = kind;
    animFrom_ = offset_.get();
    animTo_ = target;
    animStart_ = fnd::Clock::shared().monotonic();
    animDuration_ = duration;
    // The weak capture keeps the repeating timer from holding the view alive.
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    timer_ = fnd::Timer::scheduled(kFrameInterval, true, [weak] {
        if (auto s = weak.lock()) s->step();
    });
}

void ScrollView::stopAnimation() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // decelerating_ is left to the callers: endDragging() sets it just before startAnimation(),
    // which comes through here and must not clear it.
    animationKind_ = AnimationKind::None;
}

void ScrollView::step() {
    auto keep = shared_from_this();
    // Progress comes from the clock and not from counting ticks, so late ticks do not lengthen the
    // animation. A duration of zero finishes on the first tick.
    double t = animDuration_ > 0 ? (fnd::Clock::shared().monotonic() - animStart_) / animDuration_ : 1;
    if (t >= 1) {
        AnimationKind kind = animationKind_;
        // Stopped before the last offset is applied, so an animation that a scroll callback starts
        // is not cancelled here. The kind is saved first because stopping resets it.
        stopAnimation();
        applyOffset(animTo_);
        if (kind == AnimationKind::Deceleration) {
            decelerating_ = false;
            if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
        } else if (kind == AnimationKind::Programmatic) {
            if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
        }
        return;
    }
    double k = evaluateCurve(AnimationCurve::EaseOut, t);
    applyOffset({animFrom_.x + (animTo_.x - animFrom_.x) * k, animFrom_.y + (animTo_.y - animFrom_.y) * k});
}

void ScrollView::setZoomScale(double scale, bool) {
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
    auto d = delegate();
    auto zoomView = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    // Without a view from the delegate the scale stays as it was.
    if (!zoomView || scale == zoomScale_) {
        zoomScale_ = zoomView ? scale : zoomScale_;
        return;
    }
    zoomScale_ = scale;
    zoomView->setTransform(AffineTransform::scale(scale, scale));
    Rect b = zoomView->bounds();
    // Scaling works around the centre, so the centre moves to keep the top left corner at the
    // content origin. A 200 by 100 view at scale 2 is centred at (200, 100) in content of 400 by
    // 200.
    zoomView->setCenter({b.width() * scale / 2, b.height() * scale / 2});
    setContentSize({b.width() * scale, b.height() * scale});
    d->scrollViewDidZoom(*this);
}

}  // namespace ui
