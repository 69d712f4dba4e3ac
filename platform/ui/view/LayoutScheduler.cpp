/*
 * Collects the roots of trees that need layout and posts one main run-loop task for them.
 * Scheduling again before that task runs can only add a root; flush lays out each tree that is
 * still alive.
 */
#include "platform/ui/view/LayoutScheduler.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/view/View.h"

namespace ui {

void LayoutScheduler::schedule(const std::shared_ptr<View>& root) {
    auto self = fnd::Singletons::shared<LayoutScheduler>();
    bool known = std::any_of(self->roots_.begin(), self->roots_.end(),
                             [&](const std::weak_ptr<View>& w) { return w.lock() == root; });
    if (!known) self->roots_.push_back(root);
    if (self->posted_) return;
    self->posted_ = true;
    std::weak_ptr<LayoutScheduler> weak = self;
    fnd::RunLoop::main().post([weak] {
        if (weak.lock()) flush();
    });
}

void LayoutScheduler::flush() {
    auto self = fnd::Singletons::shared<LayoutScheduler>();
    // Taken out before any layout runs, so a view asking for layout meanwhile lands in an empty
    // list and posts a new task.
    auto roots = std::move(self->roots_);
    self->roots_.clear();
    self->posted_ = false;
    for (auto& w : roots) {
        auto v = w.lock();
        if (!v) continue;
        // The tree may have been put under another view since; lay out from its top.
        while (auto s = v->superview()) v = s;
        v->layoutIfNeeded();
    }
}

}  // namespace ui
