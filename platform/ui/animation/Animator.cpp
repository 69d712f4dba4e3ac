/*
 * Ends groups of animations and runs each group's completion once. start() sets a timer for the
 * group's end, while animationEnded() counts pending down as single animations end sooner; the
 * completed flag makes the later of the two paths do nothing. The completion receives finished,
 * which turns false as soon as one animation is cut short.
 */
#include "platform/ui/animation/Animator.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/view/View.h"

namespace ui {

std::shared_ptr<Animator> Animator::shared() { return fnd::Singletons::shared<Animator>(); }

namespace {
void runCompletion(const std::shared_ptr<AnimationGroup>& group) {
    if (group->completed) return;
    // Set before the callback runs, so a callback that ends the same group again can't run it
    // twice.
    group->completed = true;
    if (group->timer) fnd::RunLoop::main().cancel(group->timer);
    group->timer = 0;
    if (auto c = std::move(group->completion)) c(group->finished);
}
}  // namespace

void Animator::detach(const std::shared_ptr<AnimationGroup>& group) {
    for (auto& [weakView, property] : group->members) {
        auto view = weakView.lock();
        if (!view) continue;
        auto it = view->animations_.find(property);
        // The view may already carry a newer animation of this property from another group;
        // comparing groups leaves that one in place.
        if (it != view->animations_.end() && it->second.group == group) view->animations_.erase(it);
    }
    group->members.clear();
    if (auto container = group->transitionContainer.lock()) {
        if (container->transition_ && container->transition_->group == group) container->transition_.reset();
    }
}

void Animator::animationEnded(const std::shared_ptr<AnimationGroup>& group, bool finished) {
    if (!group || group->completed) return;
    if (!finished) group->finished = false;
    if (--group->pending > 0) return;
    if (finished) {
        runCompletion(group);
    } else {
        // Taken over or removed: the completion runs on the next turn, not inside the setter.
        if (group->timer) fnd::RunLoop::main().cancel(group->timer);
        group->timer = fnd::RunLoop::main().post([group] { runCompletion(group); });
    }
}

void Animator::start(const std::shared_ptr<AnimationGroup>& group, double seconds) {
    if (group->pending == 0) {
        group->timer = fnd::RunLoop::main().post([group] { runCompletion(group); });
        return;
    }
    group->end = fnd::Clock::shared().monotonic() + seconds;
    group->timer = fnd::RunLoop::main().postAfter(std::max(0.0, seconds), [group] {
        // This timer has fired, so runCompletion() must not cancel its spent id.
        group->timer = 0;
        // Views still holding the group's animations drop them when they see the end time
        // passed; the group finishes here either way.
        group->pending = 0;
        // Detaching comes first, so a completion that starts new animations finds the views free
        // of this group's.
        detach(group);
        runCompletion(group);
    });
}

}  // namespace ui
