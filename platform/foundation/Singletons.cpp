#include "platform/foundation/Singletons.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace fnd {

Singletons& Singletons::instance() {
    // The main run loop is made first so that it outlives every shared instance: their timers
    // leave it as they go.
    RunLoop::main();
    static Singletons registry;
    // At the end of the process the shared instances go newest first while the registry is
    // still whole (this is made just after it, so it goes just before it): a destructor that
    // asks for an older instance, like an observer leaving the notification centre, finds it;
    // left to the registry's own map, the instances went in no useful order and such a
    // look-up ran into the half-destroyed map. Instances asked for during the drop go too.
    struct DropAtExit {
        ~DropAtExit() {
            for (;;) {
                std::shared_ptr<void> newest;
                {
                    std::lock_guard lock(registry.mutex_);
                    if (registry.order_.empty()) break;
                    auto it = registry.items_.find(registry.order_.back());
                    registry.order_.pop_back();
                    if (it == registry.items_.end()) continue;
                    newest = std::move(it->second);
                    registry.items_.erase(it);
                }
                // Destroyed outside the lock (unless still held elsewhere), the older ones in place.
                newest.reset();
            }
        }
    };
    static DropAtExit dropAtExit;
    return registry;
}

std::shared_ptr<void> Singletons::get(std::type_index type, const std::function<std::shared_ptr<void>()>& make) {
    {
        std::lock_guard lock(mutex_);
        auto it = items_.find(type);
        if (it != items_.end()) return it->second;
    }
    // Made outside the lock: a constructor may ask for other shared instances.
    auto made = make();
    std::lock_guard lock(mutex_);
    auto [it, inserted] = items_.emplace(type, made);
    if (inserted) order_.push_back(type);
    return it->second;
}

void Singletons::put(std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard lock(mutex_);
    if (items_.find(type) == items_.end()) order_.push_back(type);
    items_[type] = std::move(value);
}

bool Singletons::has(std::type_index type) {
    std::lock_guard lock(mutex_);
    return items_.count(type) > 0;
}

void Singletons::reset() {
    auto& self = instance();
    std::vector<std::shared_ptr<void>> dropped;
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(self.mutex_);
        for (auto it = self.order_.rbegin(); it != self.order_.rend(); ++it) dropped.push_back(self.items_[*it]);
        self.items_.clear();
        self.order_.clear();
        hooks = self.resetHooks_;
    }
    // Destroyed outside the lock, newest first, so destructors may still look things up.
    while (!dropped.empty()) dropped.erase(dropped.begin());
    for (auto& hook : hooks) hook();
}

void Singletons::onReset(std::function<void()> hook) {
    auto& self = instance();
    std::lock_guard lock(self.mutex_);
    self.resetHooks_.push_back(std::move(hook));
}

}  // namespace fnd
