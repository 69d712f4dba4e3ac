#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/Color.h"

namespace ui {

class View;

enum class AnimatedProperty { Center, Size, BoundsOrigin, Transform, Alpha, BackgroundColor };

using AnimatedValue = std::variant<Point, Size, AffineTransform, double, Color>;

// The animations recorded by one animate() call; finishes once all of them ended.
struct AnimationGroup {
    std::function<void(bool)> completion;
    int pending = 0;
    bool finished = true;
    bool completed = false;
    uint64_t timer = 0;
    double end = 0;
    // Where the group's animations sit, so they are taken off when it ends.
    std::vector<std::pair<std::weak_ptr<View>, AnimatedProperty>> members;
    std::weak_ptr<View> transitionContainer;
};

// One property of one view moving from `from` to `to`.
struct PropertyAnimation {
    AnimatedValue from;
    AnimatedValue to;
    double start = 0;  // monotonic clock, after the delay
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::shared_ptr<AnimationGroup> group;

    // The value shown at monotonic time `now`.
    AnimatedValue valueAt(double now) const;
};

struct TransitionAnimation {
    uint32_t kind = 0;
    double start = 0;
    double duration = 0;
    std::weak_ptr<View> fromView;
    std::weak_ptr<View> toView;
    std::shared_ptr<AnimationGroup> group;
};

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double progress);

}  // namespace ui
