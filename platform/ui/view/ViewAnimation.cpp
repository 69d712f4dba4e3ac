// The animation side of View: recording changes made inside animate() blocks and answering
// what is on screen right now.
#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/animation/Animator.h"
#include "platform/ui/view/View.h"

namespace ui {

namespace {
double now() { return fnd::Clock::shared().monotonic(); }
}  // namespace

// While the property has an entry in animations_, the answer is that entry's value at the current
// clock time; otherwise it is the stored model value. A property outside the listed cases gives
// nullopt.
std::optional<AnimatedValue> View::animatedValue(AnimatedProperty property) const {
    auto it = animations_.find(property);
    if (it != animations_.end()) return it->second.valueAt(now());
    switch (property) {
        case AnimatedProperty::Center: return center();
        case AnimatedProperty::Size: return size_;
        case AnimatedProperty::BoundsOrigin: return boundsOrigin_;
        case AnimatedProperty::Transform: return transform_;
        case AnimatedProperty::Alpha: return alpha_;
        case AnimatedProperty::BackgroundColor: return backgroundColor_;
    }
    return std::nullopt;
}

// Keeps animations_ and the groups' counts in step. A new entry adds one to its group's pending
// count and one to members; an entry that is dropped, or replaced by another group's, is reported
// to its old group through animationEnded with false.
void View::recordChange(AnimatedProperty property, const AnimatedValue& from, const AnimatedValue& to) {
    auto animator = Animator::shared();
    const auto* capture = animator->current();
    auto it = animations_.find(property);
    // A delay alone is enough: duration 0 with delay 0.5 is still recorded. The view must already
    // be owned by a shared_ptr, because members stores weak_from_this(); a view still in its
    // constructor therefore changes at once.
    bool animating = capture && !capture->suppressed && animator->enabled() && capture->group &&
                     (capture->duration > 0 || capture->delay > 0) && !weak_from_this().expired();
    if (!animating) {
        // A plain change takes over whatever was animating this property.
        if (it != animations_.end()) {
            // The group is copied out first because erase destroys the entry that holds it. The
            // entry is gone before animationEnded runs, so code called from there no longer finds
            // it.
            auto group = it->second.group;
            animations_.erase(it);
            Animator::animationEnded(group, false);
        }
        return;
    }
    // Equal values are skipped only when nothing is running. With an entry present they go on, so
    // setting alpha to 0 again during a fade to 0 in another block still hands the property to the
    // new group.
    if (it == animations_.end() && from == to) return;

    PropertyAnimation animation;
    animation.from = from;
    animation.to = to;
    // With a delay the start lies in the future, so valueAt can be asked for a time before it.
    animation.start = now() + capture->delay;
    animation.duration = capture->duration;
    animation.curve = curveOf(capture->options);
    animation.group = capture->group;

    if (it != animations_.end()) {
        auto oldGroup = it->second.group;
        if (oldGroup == capture->group) {
            // Set twice in one block: one animation from the first start value.
            animation.from = it->second.from;
            // Pending and members already count this property from the first set, so neither
            // changes. Alpha going 1 to 0.5 and then 0.5 to 0 in one block ends up as a single
            // entry from 1 to 0.
            it->second = animation;
            return;
        }
        // The new entry is stored and counted before the old group hears of its end, so whatever
        // animationEnded sets off meets the finished state. oldGroup had to be copied earlier,
        // since this assignment overwrites the entry's group.
        it->second = animation;
        ++capture->group->pending;
        capture->group->members.emplace_back(weak_from_this(), property);
        Animator::animationEnded(oldGroup, false);
        return;
    }
    animations_.emplace(property, animation);
    ++capture->group->pending;
    capture->group->members.emplace_back(weak_from_this(), property);
}

// Runs changes synchronously with a capture pushed; recordChange calls made inside read it through
// current() and join the group. The group is started only after the pop, when the block has
// recorded its changes. With duration 0.3 and delay 0.2, start receives 0.5.
void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    auto animator = Animator::shared();
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    Animator::Capture capture;
    // Negative times count as zero, so duration -1 with no delay takes the suppressed path below.
    capture.duration = std::max(0.0, duration);
    capture.delay = std::max(0.0, delay);
    capture.options = options;
    capture.group = group;
    // When suppressed, changes still runs, but recordChange treats each set as a plain change,
    // which also ends an animation already running on that property. The group is started
    // regardless.
    capture.suppressed = !animator->enabled() || (capture.duration <= 0 && capture.delay <= 0);
    animator->push(capture);
    if (changes) changes();
    animator->pop();
    Animator::start(group, capture.delay + capture.duration);
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptionNone, changes, std::move(completion));
}

namespace {
// slot is the container's own transition_, passed by reference, so a container holds at most one
// transition at a time and a new one ends the old.
void startTransition(const std::shared_ptr<View>& container, double duration, AnimationOptions options,
                     const std::shared_ptr<View>& from, const std::shared_ptr<View>& to,
                     const std::shared_ptr<AnimationGroup>& group, std::optional<TransitionAnimation>& slot) {
    if (slot) {
        auto old = slot->group;
        // Emptied before the old group is told, so code run by animationEnded doesn't find the old
        // transition in place.
        slot.reset();
        Animator::animationEnded(old, false);
    }
    // This test comes after the old transition has been ended, so even an instant or disabled
    // transition cuts off the one in progress. The group then gets no pending item here, and the
    // callers still start it.
    if (!Animator::shared()->enabled() || duration <= 0) return;
    TransitionAnimation t;
    t.kind = transitionOf(options);
    t.start = now();
    t.duration = duration;
    t.fromView = from;
    t.toView = to;
    t.group = group;
    slot = t;
    // Plain assignment is enough because both callers pass a group they have just created; the
    // whole transition counts as one pending item.
    group->pending = 1;
    group->transitionContainer = container;
}
}  // namespace

// Swaps from for to in from's superview. If either view is null or from has no superview, nothing
// moves, yet the group is still started with its completion.
void View::transition(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to, double duration,
                      AnimationOptions options, std::function<void(bool)> completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    auto container = from ? from->superview() : nullptr;
    if (container && to) {
        startTransition(container, duration, options, from, to, group, container->transition_);
        auto& subs = container->subviews_;
        // The position is read before the hierarchy changes. With from at index 2, to is inserted
        // at 2 and from is then removed, so to takes over its place among the siblings.
        size_t index = size_t(std::find(subs.begin(), subs.end(), from) - subs.begin());
        container->insertSubview(to, index);
        from->removeFromSuperview();
    }
    Animator::start(group, std::max(0.0, duration));
}

void View::transitionWithView(const std::shared_ptr<View>& container, double duration, AnimationOptions options,
                              const std::function<void()>& changes, std::function<void(bool)> completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    if (container) startTransition(container, duration, options, nullptr, nullptr, group, container->transition_);
    // The changes run suppressed so that single properties don't animate on their own beside the
    // transition. They run even when container is null.
    performWithoutAnimation(changes);
    Animator::start(group, std::max(0.0, duration));
}

void View::setAnimationsEnabled(bool enabled) { Animator::shared()->setEnabled(enabled); }

bool View::areAnimationsEnabled() { return Animator::shared()->enabled(); }

// The suppressed capture goes on top of that of an enclosing animate() block, and the pop brings
// the outer one back. Properties set inside also lose any animation already running on them.
void View::performWithoutAnimation(const std::function<void()>& changes) {
    auto animator = Animator::shared();
    Animator::Capture capture;
    capture.suppressed = true;
    animator->push(capture);
    if (changes) changes();
    animator->pop();
}

ViewPresentation View::presentation() const {
    ViewPresentation p;
    p.alpha = alpha_;
    p.backgroundColor = backgroundColor_;
    p.transform = transform_;
    if (animations_.empty()) {
        p.frame = frame();
        p.bounds = bounds();
        p.center = center();
        return p;
    }
    // One clock reading serves all the properties below, so centre, size and transform belong to
    // the same instant.
    double t = now();
    auto value = [&](AnimatedProperty prop, AnimatedValue model) {
        auto it = animations_.find(prop);
        return it == animations_.end() ? model : it->second.valueAt(t);
    };
    p.center = std::get<Point>(value(AnimatedProperty::Center, center()));
    Size size = std::get<Size>(value(AnimatedProperty::Size, size_));
    Point boundsOrigin = std::get<Point>(value(AnimatedProperty::BoundsOrigin, boundsOrigin_));
    p.transform = std::get<AffineTransform>(value(AnimatedProperty::Transform, transform_));
    p.alpha = std::get<double>(value(AnimatedProperty::Alpha, alpha_));
    p.backgroundColor = std::get<Color>(value(AnimatedProperty::BackgroundColor, backgroundColor_));
    p.bounds = Rect(boundsOrigin, size);
    // The transform works about the view's middle, so the rectangle is built around the origin and
    // then moved to the centre. Size 100 by 40 at centre (60, 50) without a transform gives local
    // (-50, -20, 100, 40) and frame (10, 30, 100, 40).
    Rect local(-size.width / 2, -size.height / 2, size.width, size.height);
    p.frame = p.transform.apply(local).offsetBy(p.center.x, p.center.y);
    return p;
}

// The dereference relies on Alpha having a case in animatedValue; the same holds for the two
// properties below.
double View::presentationAlpha() const { return std::get<double>(*animatedValue(AnimatedProperty::Alpha)); }

AffineTransform View::presentationTransform() const {
    return std::get<AffineTransform>(*animatedValue(AnimatedProperty::Transform));
}

Color View::presentationBackgroundColor() const {
    return std::get<Color>(*animatedValue(AnimatedProperty::BackgroundColor));
}

std::optional<TransitionState> View::activeTransition() const {
    if (!transition_) return std::nullopt;
    TransitionState s;
    s.kind = transition_->kind;
    double elapsed = now() - transition_->start;
    // At 0.1 s into a 0.4 s transition the progress is 0.25. Past the end it stays at 1 until
    // transition_ is cleared.
    s.progress = transition_->duration > 0 ? std::clamp(elapsed / transition_->duration, 0.0, 1.0) : 1.0;
    s.fromView = transition_->fromView;
    s.toView = transition_->toView;
    return s;
}

void View::removeAllAnimations() {
    // The map is moved to a local first, so animations added or removed by code that
    // animationEnded runs can't disturb the loop. The clear() makes the moved-from map definitely
    // empty.
    auto running = std::move(animations_);
    animations_.clear();
    for (auto& [property, animation] : running) Animator::animationEnded(animation.group, false);
    if (transition_) {
        auto group = transition_->group;
        transition_.reset();
        Animator::animationEnded(group, false);
    }
}

}  // namespace ui
