#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/view/LayerBase.h"

namespace fnd {
class Timer;
}

namespace ui {

// Seconds on the main clock's monotonic scale; layer animation begin times use it.
double mediaTime();

enum class FillMode { Removed, Forwards, Backwards, Both };

// A property animation on a layer: "transform.rotation.z" (or "transform.rotation"),
// "opacity", "transform.scale". It starts when it is added to a layer (or at `beginTime`),
// runs `duration` seconds `repeatCount` times (kRepeatForever for ever; 0 means once) and
// then stops: the stop callback runs with finished = true, or false when it was removed or
// replaced first. Values come from the main clock, so painters see them at any time.
class BasicAnimation : public LayerAnimationBase, public std::enable_shared_from_this<BasicAnimation> {
public:
    static constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

    static std::shared_ptr<BasicAnimation> withKeyPath(std::string keyPath);
    explicit BasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    ~BasicAnimation() override;

    const std::string& keyPath() const { return keyPath_; }
    void setFromValue(double v) { from_ = v; }
    void setToValue(double v) { to_ = v; }
    void setByValue(double v) { by_ = v; }
    std::optional<double> fromValue() const { return from_; }
    std::optional<double> toValue() const { return to_; }
    std::optional<double> byValue() const { return by_; }
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double n) { repeatCount_ = n; }
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool c) { cumulative_ = c; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode f) { fillMode_ = f; }
    // Absolute media time to start at; 0 starts when added. Use mediaTime() + delay.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    AnimationCurve timingCurve() const { return curve_; }
    void setTimingCurve(AnimationCurve c) { curve_ = c; }
    void setStopCallback(std::function<void(bool finished)> fn) { onStop_ = std::move(fn); }

    bool isRunning() const { return started_ && !stopped_; }
    // Total active time (duration × repeats); infinite for ever.
    double activeDuration() const;
    // The animated value at a media time given the model value it animates from or to;
    // nullopt when the animation has no effect then.
    std::optional<double> valueAt(double time, double modelValue) const;

    // Starts the clock; `remove` takes it off its owner when it finishes (removedOnCompletion).
    void attach(std::function<void()> remove);
    void wasAdded(const std::weak_ptr<View>& owner, const std::string& key) override;
    void wasRemoved() override;

private:
    void finish();

    std::string keyPath_;
    std::optional<double> from_, to_, by_;
    double duration_ = 0.25;
    double repeatCount_ = 0;
    bool cumulative_ = false;
    bool removedOnCompletion_ = true;
    FillMode fillMode_ = FillMode::Removed;
    double beginTime_ = 0;
    AnimationCurve curve_ = AnimationCurve::Linear;
    std::function<void(bool)> onStop_;

    bool started_ = false;
    bool stopped_ = false;
    bool finishing_ = false;
    double start_ = 0;
    std::function<void()> remove_;
    std::shared_ptr<fnd::Timer> timer_;
};

// What running animations do to a layer now: extra rotation about z (radians, about the
// centre), a scale factor and an opacity that replaces the model one.
struct LayerAnimationEffect {
    double rotation = 0;
    double scale = 1;
    std::optional<double> opacity;
    bool isIdentity() const { return rotation == 0 && scale == 1 && !opacity; }
};
LayerAnimationEffect evaluateAnimations(const std::map<std::string, std::shared_ptr<LayerAnimationBase>>& animations,
                                        double modelOpacity, double time);

}  // namespace ui
