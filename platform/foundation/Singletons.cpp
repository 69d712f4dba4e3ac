#include "platform/foundation/Singletons.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NeverDestroyed.h"
#include "platform/foundation/RunLoop.h"

namespace fnd {

namespace {

std::string readableName(std::type_index type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

// Straight to standard error: at this point the log and everything else may be gone.
void reportLate(std::type_index type, const char* what) {
    std::fprintf(stderr, "fnd::Singletons: after teardown, %s %s\n", readableName(type).c_str(), what);
}

}  // namespace

Singletons& Singletons::registry() {
    static NeverDestroyed<Singletons> registry;
    return registry.get();
}

Singletons& Singletons::instance() {
    // What destructors reach while shared instances go (the clock, the main run loop) is made
    // first, so that it is still whole when the teardown below runs.
    Clock::shared();
    RunLoop::main();
    auto& self = registry();
    // Made just after the registry, so destroyed before every static made before it.
    struct TeardownAtExit {
        ~TeardownAtExit() { Singletons::teardown(); }
    };
    static TeardownAtExit atExit;
    return self;
}

std::shared_ptr<void> Singletons::get(std::type_index type, const std::function<std::shared_ptr<void>()>& make) {
    {
        std::lock_guard lock(mutex_);
        if (!tornDown_) {
            auto it = items_.find(type);
            if (it != items_.end()) return it->second;
        }
    }
    // Made outside the lock: a constructor may ask for other shared instances.
    auto made = make();
    std::lock_guard lock(mutex_);
    if (tornDown_) {
        reportLate(type, "asked for; a throwaway instance stands in");
        return made;
    }
    auto [it, inserted] = items_.emplace(type, made);
    if (inserted) order_.push_back(type);
    return it->second;
}

void Singletons::put(std::type_index type, std::shared_ptr<void> value) {
    std::unique_lock lock(mutex_);
    if (tornDown_) {
        reportLate(type, "installed; it is not kept");
        lock.unlock();
        return;  // `value` goes outside the lock
    }
    if (items_.find(type) == items_.end()) order_.push_back(type);
    std::swap(items_[type], value);
    lock.unlock();
}

bool Singletons::has(std::type_index type) {
    std::lock_guard lock(mutex_);
    return items_.count(type) > 0;
}

void Singletons::dropAll() {
    auto& loop = RunLoop::main();
    for (;;) {
        // Pending tasks and timers may own screens and their parts: they go first, and again
        // after every instance, whose teardown may have posted more.
        loop.reset();
        std::shared_ptr<void> newest;
        {
            std::lock_guard lock(mutex_);
            if (order_.empty()) {
                if (loop.pendingCount() == 0) return;
                continue;
            }
            auto it = items_.find(order_.back());
            order_.pop_back();
            if (it == items_.end()) continue;
            newest = std::move(it->second);
            items_.erase(it);
        }
        // Destroyed outside the lock (unless still held elsewhere), the older ones in place.
        newest.reset();
    }
}

void Singletons::reset() {
    auto& self = instance();
    self.dropAll();
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(self.mutex_);
        hooks = self.resetHooks_;
    }
    for (auto& hook : hooks) hook();
}

void Singletons::onReset(std::function<void()> hook) {
    auto& self = instance();
    std::lock_guard lock(self.mutex_);
    self.resetHooks_.push_back(std::move(hook));
}

void Singletons::teardown() {
    auto& self = instance();
    {
        std::lock_guard lock(self.mutex_);
        if (self.tornDown_) return;
    }
    // Background work still queued finishes while everything it may reach is there; later
    // work for the pool is dropped.
    DispatchQueue::global()->stop();
    self.dropAll();
    // Whatever another thread made meanwhile goes too, outside the lock.
    std::map<std::type_index, std::shared_ptr<void>> late;
    {
        std::lock_guard lock(self.mutex_);
        self.tornDown_ = true;
        late.swap(self.items_);
        self.order_.clear();
        self.resetHooks_.clear();
    }
}

bool Singletons::isTornDown() {
    auto& self = instance();
    std::lock_guard lock(self.mutex_);
    return self.tornDown_;
}

}  // namespace fnd
