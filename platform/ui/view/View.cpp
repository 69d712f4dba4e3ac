/*
 * Keeps the retained view tree: geometry, layout, membership, coordinates and hit testing. The
 * frame, centre and bounds-size setters meet in applyGeometry, which records changes for the
 * animations and resizes subviews. Layout requests climb to the root and schedule it;
 * layoutIfNeeded follows the marks back down. Insertions and removals end in moveTo, which keeps
 * the subview list and the weak superview link in step and calls the hooks around the change.
 */
#include "platform/ui/view/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation/Animator.h"
#include "platform/ui/touch/GestureRecognizer.h"
#include "platform/ui/view/LayoutScheduler.h"
#include "platform/ui/view/Window.h"

namespace ui {

View::View(Rect frame) : origin_(frame.origin), size_(frame.size) {}

View::~View() {
    for (auto& s : subviews_) s->superview_.reset();
}

// ---- geometry ----

Rect View::frame() const {
    Rect untransformed(origin_, size_);
    if (transform_.isIdentity()) return untransformed;
    Point c = center();
    // The box lies around zero because the transform works about the centre. Size 100 by 50 at
    // origin (10, 20) has its centre at (60, 45); doubled, the box is (-100, -50, 200, 100) and
    // the frame (-40, -5, 200, 100).
    Rect local(-size_.width / 2, -size_.height / 2, size_.width, size_.height);
    return transform_.apply(local).offsetBy(c.x, c.y);
}

void View::setFrame(Rect f) {
    if (transform_.isIdentity()) {
        applyGeometry(f.origin, f.size, true);
        return;
    }
    Size size = size_;
    // Only a plain scale can be divided out: with a = 2, a frame 200 wide means a size of 100.
    // Under rotation, skew or a zero scale the size stays and just the centre moves.
    if (std::fabs(transform_.b) < 1e-12 && std::fabs(transform_.c) < 1e-12 && transform_.a != 0 && transform_.d != 0)
        size = {f.size.width / std::fabs(transform_.a), f.size.height / std::fabs(transform_.d)};
    Point c{f.midX(), f.midY()};
    applyGeometry({c.x - size.width / 2, c.y - size.height / 2}, size, true);
}

void View::setBounds(Rect b) {
    if (b.origin != boundsOrigin_) {
        recordChange(AnimatedProperty::BoundsOrigin, *animatedValue(AnimatedProperty::BoundsOrigin), b.origin);
        boundsOrigin_ = b.origin;
        setNeedsDisplay();
    }
    if (b.size != size_) {
        // A new size grows or shrinks around the centre: 100 by 100 at (0, 0) set to 60 by 60
        // lands at (20, 20).
        Point c = center();
        applyGeometry({c.x - b.size.width / 2, c.y - b.size.height / 2}, b.size, true);
    }
}

void View::setCenter(Point c) { applyGeometry({c.x - size_.width / 2, c.y - size_.height / 2}, size_, true); }

void View::applyGeometry(Point origin, Size size, bool) {
    Point oldCenter = center();
    Size oldSize = size_;
    // Read before origin_ and size_ change, as these are the starting points handed to
    // recordChange below.
    AnimatedValue shownCenter = *animatedValue(AnimatedProperty::Center);
    AnimatedValue shownSize = *animatedValue(AnimatedProperty::Size);
    origin_ = origin;
    size_ = size;
    Point newCenter = center();
    if (newCenter != oldCenter || hasRunningAnimations()) recordChange(AnimatedProperty::Center, shownCenter, newCenter);
    if (size != oldSize || hasRunningAnimations()) recordChange(AnimatedProperty::Size, shownSize, size);
    // Comes before frameDidChange, so an override of that finds the subviews autoresized already.
    if (size != oldSize) sizeChanged(oldSize);
    if (newCenter != oldCenter || size != oldSize) frameDidChange();
}

void View::sizeChanged(Size oldSize) {
    setNeedsLayout();
    setNeedsDisplay();
    // Autoresizing happens at once and layoutSubviews in a later pass, so frames set there win
    // over these.
    if (autoresizesSubviews_) resizeSubviews(oldSize);
}

void View::resizeSubviews(Size oldSize) {
    auto subs = subviews_;
    for (auto& s : subs) s->autoresize(oldSize, size_);
}

namespace {
// Shares `delta` among the flexible parts of one axis in proportion to their sizes (equally
// when all of them are zero).
void distribute(double delta, bool flexA, double& a, bool flexB, double& b, bool flexC, double& c) {
    // Growing by 30 with a flexible margin of 10 and a flexible width of 20 gives a total of 30,
    // so they gain 10 and 20.
    double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
    int count = int(flexA) + int(flexB) + int(flexC);
    if (count == 0) return;
    if (total > 0) {
        double da = flexA ? delta * a / total : 0, db = flexB ? delta * b / total : 0;
        double dc = flexC ? delta * c / total : 0;
        a += da;
        b += db;
        c += dc;
    } else {
        if (flexA) a += delta / count;
        if (flexB) b += delta / count;
        if (flexC) c += delta / count;
    }
}
}  // namespace

void View::autoresize(Size oldSuper, Size newSuper) {
    uint32_t m = autoresizingMask_;
    if (m == AutoresizingNone) return;
    Rect f = frame();
    // A view at x 10, 50 wide, in a superview 100 wide has 40 on its right. With both side margins
    // flexible and a new width of 200, the extra 100 is split 20 to 80: left 30, right 120, width
    // still 50.
    double left = f.x(), width = f.width(), right = oldSuper.width - f.maxX();
    double top = f.y(), height = f.height(), bottom = oldSuper.height - f.maxY();
    distribute(newSuper.width - oldSuper.width, m & AutoresizingFlexibleLeftMargin, left, m & AutoresizingFlexibleWidth,
               width, m & AutoresizingFlexibleRightMargin, right);
    distribute(newSuper.height - oldSuper.height, m & AutoresizingFlexibleTopMargin, top,
               m & AutoresizingFlexibleHeight, height, m & AutoresizingFlexibleBottomMargin, bottom);
    Rect nf(left, top, width, height);
    if (nf != f) setFrame(nf);
}

void View::setTransform(AffineTransform t) {
    if (t == transform_) {
        recordChange(AnimatedProperty::Transform, transform_, t);
        return;
    }
    recordChange(AnimatedProperty::Transform, *animatedValue(AnimatedProperty::Transform), t);
    transform_ = t;
    frameDidChange();
}

// ---- appearance ----

void View::setAlpha(double a) {
    recordChange(AnimatedProperty::Alpha, *animatedValue(AnimatedProperty::Alpha), a);
    alpha_ = a;
}

void View::setHidden(bool h) {
    if (h == hidden_) return;
    hidden_ = h;
    if (auto s = superview()) s->setNeedsDisplay();
}

void View::setBackgroundColor(Color c) {
    recordChange(AnimatedProperty::BackgroundColor, *animatedValue(AnimatedProperty::BackgroundColor), c);
    backgroundColor_ = c;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode m) {
    contentMode_ = m;
    setNeedsDisplay();
}

Color View::tintColor() const {
    if (tintColor_) return *tintColor_;
    if (auto s = superview()) return s->tintColor();
    return Color::rgb(0, 122, 255);
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& s : subviews_)
        if (auto v = s->viewWithTag(tag)) return v;
    return nullptr;
}

// ---- layout ----

void View::setNeedsLayout() {
    needsLayout_ = true;
    markDescendantNeedsLayout();
}

void View::markDescendantNeedsLayout() {
    std::shared_ptr<View> root = shared_from_this_or_null();
    if (!root) return;  // still being built: the first layout pass will come anyway
    // The marks form the path that layoutIfNeeded follows down from the root. A mark met on the
    // way up stands for an earlier request that went on to the root, so nothing is scheduled
    // again.
    for (auto s = superview(); s; s = s->superview()) {
        if (s->descendantNeedsLayout_) return;  // the chain above is marked already
        s->descendantNeedsLayout_ = true;
        root = s;
    }
    LayoutScheduler::schedule(root);
}

void View::layoutIfNeeded() {
    auto keep = shared_from_this_or_null();
    if (needsLayout_) {
        // Cleared first, so that a request made inside layoutSubviews stays set for a later pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Tested after layoutSubviews, so subviews that it marked are laid out in this same pass.
    if (!descendantNeedsLayout_) return;
    // Cleared before the walk, because a mark set while the subviews are laid out has to survive
    // and lead the next pass down.
    descendantNeedsLayout_ = false;
    auto subs = subviews_;
    for (auto& s : subs)
        if (s->needsLayout_ || s->descendantNeedsLayout_) s->layoutIfNeeded();
}

void View::sizeToFit() {
    Size s = sizeThatFits(size_);
    Rect f = frame();
    setFrame(Rect(f.origin, s));
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c) {
    if (!c) return;
    if (std::find(constraints_.begin(), constraints_.end(), c) == constraints_.end()) constraints_.push_back(c);
    if (auto self = shared_from_this_or_null()) c->setOwner(self);
    setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& c) {
    std::erase(constraints_, c);
    setNeedsLayout();
}

// ---- hierarchy ----

std::shared_ptr<Window> View::window() const {
    for (auto v = std::const_pointer_cast<View>(shared_from_this_or_null()); v; v = v->superview())
        if (auto w = std::dynamic_pointer_cast<Window>(v)) return w;
    return nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this) return;
    view->moveTo(shared_from_this(), index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (!view || view == sibling) return;
    // The index must be counted as if the view had left the list. Putting A above B in [A, B, C]
    // first gives [B, C, A]; B is at 0, the index is 1, and moveTo ends with [B, A, C]. Counted
    // before, the index would be 2 and A would land behind C in the list.
    if (view->superview().get() == this) view->detachFromSuperviewList();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    size_t index = size_t(it - subviews_.begin()) + 1;
    insertSubview(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (!view || view == sibling) return;
    // Moved to the end for the same reason as in insertSubviewAbove: the sibling's index must not
    // count the view itself.
    if (view->superview().get() == this) view->detachFromSuperviewList();
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return insertSubview(view, 0);
    insertSubview(view, size_t(it - subviews_.begin()));
}

// Leaves superview_ alone and calls no hook, so moveTo still sees the same superview and takes its
// reordering branch.
void View::detachFromSuperviewList() {
    if (auto s = superview()) {
        auto self = shared_from_this();
        std::erase(s->subviews_, self);
        s->subviews_.push_back(self);  // keeps ownership; moveTo puts it where it belongs
    }
}

void View::moveTo(const std::shared_ptr<View>& newSuper, std::optional<size_t> index) {
    // Holds the view while it is in neither list; the old superview may own the last other
    // reference.
    auto self = shared_from_this();
    auto oldSuper = superview();
    if (newSuper) {
        // A view cannot become a subview of its own descendant.
        for (auto v = newSuper; v; v = v->superview())
            if (v == self) return;
    }
    if (oldSuper && oldSuper == newSuper) {
        std::erase(oldSuper->subviews_, self);
        // Counted after the view was taken out. addSubview on a view already among three subviews
        // passes 3, which is cut to 2, the new end.
        size_t at = std::min(index.value_or(oldSuper->subviews_.size()), oldSuper->subviews_.size());
        oldSuper->subviews_.insert(oldSuper->subviews_.begin() + long(at), self);
        oldSuper->setNeedsDisplay();
        return;
    }
    auto oldWindow = window();
    auto newWindow = newSuper ? newSuper->window() : nullptr;
    bool windowChanges = oldWindow != newWindow;

    // The will hooks run while the view still hangs in its old place; the did hooks find the list
    // and superview_ already changed.
    willMoveToSuperview(newSuper);
    if (windowChanges) notifyWindowChange(oldWindow, newWindow, true);
    if (oldSuper) {
        oldSuper->willRemoveSubview(self);
        std::erase(oldSuper->subviews_, self);
        oldSuper->setNeedsDisplay();
    }
    superview_ = newSuper;
    if (newSuper) {
        size_t at = std::min(index.value_or(newSuper->subviews_.size()), newSuper->subviews_.size());
        newSuper->subviews_.insert(newSuper->subviews_.begin() + long(at), self);
    }
    didMoveToSuperview();
    if (windowChanges) notifyWindowChange(oldWindow, newWindow, false);
    if (newSuper) {
        newSuper->didAddSubview(self);
        newSuper->setNeedsDisplay();
        // Also marks the new ancestors, so that a layout pass from their root reaches the moved
        // subtree.
        setNeedsLayout();
    }
}

void View::notifyWindowChange(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow,
                              bool will) {
    // Runs before the window hooks and with the superview links intact, so a first responder in
    // this subtree is asked to resign while it can still reach its window.
    if (will && oldWindow && !newWindow) endEditing(true);
    forEachInTree([&](View& v) {
        if (will) {
            v.willMoveToWindow(newWindow);
        } else {
            // Leaving the window ends what was animating on screen.
            if (oldWindow && !newWindow) v.removeAllAnimations();
            v.didMoveToWindow();
        }
    });
}

void View::removeFromSuperview() {
    if (superview()) moveTo(nullptr, std::nullopt);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    // Rotated in place: `view` may be a reference to the very entry that moves.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves one entry to the end and keeps the others in order: [A, B, C] with A gives [B, C, A].
    // The end is the front, which hitTest searches first.
    std::rotate(it, it + 1, subviews_.end());
    setNeedsDisplay();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
    setNeedsDisplay();
}

void View::exchangeSubviews(size_t i, size_t j) {
    if (i >= subviews_.size() || j >= subviews_.size()) return;
    std::swap(subviews_[i], subviews_[j]);
    setNeedsDisplay();
}

bool View::isDescendantOfView(const std::shared_ptr<View>& view) const {
    if (!view) return false;
    // A view counts as its own descendant; endEditing relies on this when the view itself is first
    // responder.
    for (auto v = shared_from_this_or_null(); v; v = v->superview())
        if (v == view) return true;
    return false;
}

void View::forEachInTree(const std::function<void(View&)>& visit) {
    auto keep = shared_from_this_or_null();
    visit(*this);
    // Copied after the visit, so subviews added by it are reached too, while later changes to the
    // list do not disturb the loop.
    auto subs = subviews_;
    for (auto& s : subs) s->forEachInTree(visit);
}

// ---- coordinates ----

AffineTransform View::transformToSuperview() const {
    // At origin (10, 20) with the bounds scrolled to (0, 100), the shift is (10, -80): point (5,
    // 110) maps to (15, 30).
    if (transform_.isIdentity()) return AffineTransform::translation(origin_.x - boundsOrigin_.x, origin_.y - boundsOrigin_.y);
    Point c = center();
    // The left map applies first: the middle of the bounds goes to zero, is transformed there and
    // then moved to the centre. This order keeps the result in line with frame().
    return AffineTransform::translation(-(boundsOrigin_.x + size_.width / 2), -(boundsOrigin_.y + size_.height / 2))
        .concat(transform_)
        .concat(AffineTransform::translation(c.x, c.y));
}

AffineTransform View::transformToRoot() const {
    AffineTransform m;
    // The root's own coordinates are the window coordinates: its transform is not applied.
    for (const View* v = this; v->superview(); v = v->superview().get()) m = m.concat(v->transformToSuperview());
    return m;
}

namespace {
AffineTransform betweenViews(const View& from, const std::shared_ptr<View>& to) {
    // Goes up to the root and down again through the inverse, so both views have to be in the same
    // tree. An empty `to` stops at the root.
    AffineTransform m = from.transformToRoot();
    if (to) m = m.concat(to->transformToRoot().inverted());
    return m;
}
}  // namespace

Point View::convertPointToView(Point p, const std::shared_ptr<View>& view) const { return betweenViews(*this, view).apply(p); }

Point View::convertPointFromView(Point p, const std::shared_ptr<View>& view) const {
    if (!view) return transformToRoot().inverted().apply(p);
    return view->convertPointToView(p, std::const_pointer_cast<View>(shared_from_this_or_null()));
}

Rect View::convertRectToView(Rect r, const std::shared_ptr<View>& view) const { return betweenViews(*this, view).apply(r); }

Rect View::convertRectFromView(Rect r, const std::shared_ptr<View>& view) const {
    if (!view) return transformToRoot().inverted().apply(r);
    return view->convertRectToView(r, std::const_pointer_cast<View>(shared_from_this_or_null()));
}

// ---- hit testing ----

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
    // Tests the model alpha, not the one on screen: a view fading out to 0 stops taking touches as
    // soon as the animation is set up.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    // A point outside ends the search for the whole subtree, so a subview sticking out is not hit
    // there unless pointInside is overridden.
    if (!pointInside(point, event)) return nullptr;
    auto subs = subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        Point local = (*it)->transformToSuperview().inverted().apply(point);
        if (auto hit = (*it)->hitTest(local, event)) return hit;
    }
    return shared_from_this();
}

bool View::pointInside(Point point, const Event*) const { return bounds().contains(point); }

// ---- drawing ----

void View::drawRect(GraphicsContext&, Rect) {}

void View::setNeedsDisplay() {
    needsDisplay_ = true;
    // Counts up even when the view is marked already, so a cache comparing it does not depend on
    // who clears needsDisplay_.
    ++displayGeneration_;
}

// ---- gestures ----

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    if (auto old = g->view()) old->removeGestureRecognizer(g);
    gestureRecognizers_.push_back(g);
    g->attachToView(shared_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    // A copy first: the caller may hand us a reference to the very entry we erase.
    auto g = recognizer;
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), g);
    if (it == gestureRecognizers_.end()) return;
    gestureRecognizers_.erase(it);
    g->attachToView(nullptr);
}

// ---- attached state ----

std::shared_ptr<void> View::attachedObject(const std::string& key) const {
    auto it = attached_.find(key);
    return it == attached_.end() ? nullptr : it->second;
}

void View::setAttachedObject(const std::string& key, std::shared_ptr<void> value) {
    if (value) attached_[key] = std::move(value);
    else attached_.erase(key);
}

// ---- responder chain ----

std::shared_ptr<Responder> View::nextResponder() const {
    // A controller comes between its root view and the superview; from there its own nextResponder
    // decides.
    if (auto c = controllerResponder()) return c;
    return superview();
}

bool View::endEditing(bool force) {
    auto first = Responder::currentFirstResponder();
    auto asView = std::dynamic_pointer_cast<View>(first);
    // True means there is nothing to end here: no first responder, one that is not a view, or one
    // outside this subtree.
    if (!asView || !asView->isDescendantOfView(std::const_pointer_cast<View>(shared_from_this_or_null()))) return true;
    if (!force && !asView->canResignFirstResponder()) return false;
    return asView->resignFirstResponder() || force;
}

}  // namespace ui
