#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace fnd {

// The one registry behind every named shared instance (sharedInstance, defaultFunc, ...).
// Tests call reset() between cases so that no state leaks from one case to the next.
//
// The registry is never destroyed. At the end of the process it is torn down instead (see
// teardown): after that a shared instance asked for is an error, reported on standard error
// and answered by a throwaway instance that is not kept, so a late caller still gets a
// usable object and nothing is written into freed memory.
class Singletons {
public:
    // The shared instance of T, made on first use with T's default constructor
    // (or with a factory installed by `install`).
    template <class T>
    static std::shared_ptr<T> shared() {
        return std::static_pointer_cast<T>(instance().get(typeid(T), [] { return std::shared_ptr<void>(std::make_shared<T>()); }));
    }

    // Same, made by a factory (for classes without a public default constructor).
    template <class T>
    static std::shared_ptr<T> shared(const std::function<std::shared_ptr<T>()>& make) {
        return std::static_pointer_cast<T>(instance().get(typeid(T), [&] { return std::shared_ptr<void>(make()); }));
    }

    // Replaces the shared instance of T (tests put stand-ins in place this way).
    template <class T>
    static void install(std::shared_ptr<T> value) {
        instance().put(typeid(T), std::move(value));
    }

    template <class T>
    static bool exists() {
        return instance().has(typeid(T));
    }

    // Drops the main run loop's pending tasks and timers, then every shared instance, newest
    // first, the older ones still in place while a newer one goes; again until nothing is
    // left. So whatever pending work owns is destroyed while every shared instance is alive,
    // and a destructor that asks for an older instance finds it. Hooks registered with
    // onReset run after.
    static void reset();
    static void onReset(std::function<void()> hook);

    // The end of the process: the global pool finishes its queued work, everything is dropped
    // as by reset(), and the registry closes for good. Runs by itself when the static objects
    // are destroyed; a second call does nothing.
    static void teardown();
    static bool isTornDown();

private:
    static Singletons& instance();
    static Singletons& registry();
    std::shared_ptr<void> get(std::type_index type, const std::function<std::shared_ptr<void>()>& make);
    void put(std::type_index type, std::shared_ptr<void> value);
    bool has(std::type_index type);
    void dropAll();

    std::recursive_mutex mutex_;
    std::map<std::type_index, std::shared_ptr<void>> items_;
    std::vector<std::type_index> order_;
    std::vector<std::function<void()>> resetHooks_;
    bool tornDown_ = false;
};

}  // namespace fnd
