/*
 * Computes animated values on demand from the clock, with no work per frame. Attaching an
 * animation to a layer records its start time and, for a finite one, sets a single timer for its
 * end. It then ends either in finish(), when the timer fires, or in wasRemoved(), when its owner
 * drops it early. Painters call evaluateAnimations() to combine the values of a layer's animations
 * at one moment.
 */
#include "platform/ui/layer/BasicAnimation.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/view/View.h"

namespace ui {

double mediaTime() { return fnd::Clock::shared().monotonic(); }

// Shared ownership matters: the end timer reaches the animation through weak_from_this(), which is
// empty for an object no shared_ptr owns.
std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(std::string keyPath) {
    return std::make_shared<BasicAnimation>(std::move(keyPath));
}

BasicAnimation::~BasicAnimation() {
    if (timer_) timer_->invalidate();
}

double BasicAnimation::activeDuration() const {
    // Returned before the multiplication, since a duration of 0 times infinity is not a number.
    // Otherwise 0.25 seconds repeated 3 times gives 0.75, and a count of 0 or less means one run.
    if (std::isinf(repeatCount_)) return repeatCount_;
    return std::max(0.0, duration_) * (repeatCount_ > 0 ? repeatCount_ : 1);
}

std::optional<double> BasicAnimation::valueAt(double time, double model) const {
    if (!started_) return std::nullopt;
    // from/to/by as the platform combines them; what is missing comes from the model.
    double from = model, to = model;
    // With both ends set, by is ignored. With by = 2 and to = 5 the value runs from 3 to 5.
    if (from_ && to_) {
        from = *from_;
        to = *to_;
    } else if (from_ && by_) {
        from = *from_;
        to = *from_ + *by_;
    } else if (by_ && to_) {
        from = *to_ - *by_;
        to = *to_;
    } else if (from_) {
        from = *from_;
    } else if (to_) {
        to = *to_;
    } else if (by_) {
        to = model + *by_;
    }
    double local = time - start_;
    double total = activeDuration();
    bool forwards = fillMode_ == FillMode::Forwards || fillMode_ == FillMode::Both;
    bool backwards = fillMode_ == FillMode::Backwards || fillMode_ == FillMode::Both;
    // Outside the active time the fill mode decides: the time is held at the start or the end, or
    // there is no value.
    if (local < 0) {
        if (!backwards) return std::nullopt;
        local = 0;
    }
    if (local >= total) {
        if (!forwards) return std::nullopt;
        local = total;
    }
    if (duration_ <= 0) return to;
    double iteration = std::floor(local / duration_);
    double fraction = (local - iteration * duration_) / duration_;
    // The exact end belongs to the last run, not to the start of another. For 2 runs of 1 second,
    // time 2 gives iteration 2 and fraction 0, changed to 1 and 1 so the end value is held.
    if (fraction == 0 && iteration > 0 && local >= total) {
        iteration -= 1;
        fraction = 1;
    }
    double eased = evaluateCurve(curve_, std::clamp(fraction, 0.0, 1.0));
    double value = from + (to - from) * eased;
    // From 0 to 10, the middle of the second linear run gives 5 + 10 = 15.
    if (cumulative_) value += iteration * (to - from);
    return value;
}

void BasicAnimation::attach(std::function<void()> remove) {
    // Attaching again restarts the animation, and the old timer must not end the new run.
    if (timer_) timer_->invalidate();
    timer_.reset();
    remove_ = std::move(remove);
    started_ = true;
    stopped_ = false;
    double now = mediaTime();
    start_ = beginTime_ > 0 ? beginTime_ : now;
    double total = activeDuration();
    // An endless animation gets no timer and stops only when it is removed.
    if (std::isinf(total)) return;
    std::weak_ptr<BasicAnimation> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(std::max(0.0, start_ + total - now), false, [weak] {
        if (auto self = weak.lock()) self->finish();
    });
}

void BasicAnimation::wasAdded(const std::weak_ptr<View>& owner, const std::string& key) {
    std::weak_ptr<BasicAnimation> weak = weak_from_this();
    attach([owner, key, weak] {
        auto view = owner.lock();
        auto self = weak.lock();
        // The key may hold a newer animation by now, which must stay.
        if (view && self && view->layer().animationForKey(key) == self) view->layer().removeAnimation(key);
    });
}

void BasicAnimation::finish() {
    if (stopped_ || !started_) return;
    // Set before remove_() so that a wasRemoved() call from the owner returns at once and the stop
    // callback runs once, with true. started_ stays set, so an animation left on its layer can
    // still give its fill value.
    stopped_ = true;
    timer_.reset();
    auto keepAlive = shared_from_this();
    if (removedOnCompletion_ && remove_) {
        finishing_ = true;
        remove_();
        finishing_ = false;
    }
    if (onStop_) onStop_(true);
}

void BasicAnimation::wasRemoved() {
    if (finishing_ || stopped_ || !started_) return;
    stopped_ = true;
    started_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (onStop_) onStop_(false);
}

LayerAnimationEffect evaluateAnimations(const std::map<std::string, std::shared_ptr<LayerAnimationBase>>& animations,
                                        double modelOpacity, double time) {
    LayerAnimationEffect effect;
    // Rotations add up and scales multiply, so 2 and 0.5 cancel out. For opacity, the last
    // animation in key order that has a value wins.
    for (const auto& [key, base] : animations) {
        auto* a = dynamic_cast<BasicAnimation*>(base.get());
        if (!a) continue;
        const std::string& path = a->keyPath();
        if (path == "transform.rotation.z" || path == "transform.rotation") {
            if (auto v = a->valueAt(time, 0)) effect.rotation += *v;
        } else if (path == "opacity") {
            if (auto v = a->valueAt(time, modelOpacity)) effect.opacity = std::clamp(*v, 0.0, 1.0);
        } else if (path == "transform.scale") {
            if (auto v = a->valueAt(time, 1)) effect.scale *= *v;
        }
    }
    return effect;
}

}  // namespace ui
