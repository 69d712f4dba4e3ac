#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/animation/PropertyAnimation.h"

namespace ui {

class View;

// Keeps the state behind View::animate: the switch that turns animations off and the
// animate() calls whose change blocks are running (they nest). One per process, held by
// fnd::Singletons so tests start clean.
class Animator {
public:
    static std::shared_ptr<Animator> shared();

    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

    struct Capture {
        double duration = 0;
        double delay = 0;
        AnimationOptions options = 0;
        std::shared_ptr<AnimationGroup> group;
        bool suppressed = false;  // performWithoutAnimation
    };
    // The innermost capture, or null when no change block runs.
    const Capture* current() const { return captures_.empty() ? nullptr : &captures_.back(); }
    void push(Capture c) { captures_.push_back(std::move(c)); }
    void pop() { captures_.pop_back(); }

    // Group life: one animation of the group ended (finished or not); the completion runs
    // when none is left.
    static void animationEnded(const std::shared_ptr<AnimationGroup>& group, bool finished);
    // Schedules the group's end `seconds` from now (or, with nothing recorded, a completion on
    // the next turn).
    static void start(const std::shared_ptr<AnimationGroup>& group, double seconds);

private:
    static void detach(const std::shared_ptr<AnimationGroup>& group);
    bool enabled_ = true;
    std::vector<Capture> captures_;
};

}  // namespace ui
