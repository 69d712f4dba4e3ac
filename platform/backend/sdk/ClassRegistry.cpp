/*
 * Keeps a map from class names to factories behind a plain mutex, and turns a name into a new
 * record: a registered factory comes first, then the two built-in classes, then a generic object
 * made with the name.
 */
#include "platform/backend/sdk/ClassRegistry.h"

#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/Singletons.h"

namespace backend {

std::shared_ptr<ClassRegistry> ClassRegistry::shared() { return fnd::Singletons::shared<ClassRegistry>(); }

void ClassRegistry::add(const std::string& className, Factory factory) {
    std::lock_guard lock(mutex_);
    factories_[className] = std::move(factory);
}

bool ClassRegistry::has(const std::string& className) const {
    std::lock_guard lock(mutex_);
    return factories_.count(className) > 0;
}

BackendObjectPtr ClassRegistry::make(const std::string& className) const {
    // The factory is copied out and run after the lock is released: mutex_ is not recursive, so a
    // factory that used the registry would otherwise deadlock.
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = factories_.find(className);
        if (it != factories_.end()) factory = it->second;
    }
    if (factory) return factory();
    // The platform's own classes need no registration.
    if (className == BackendUser::parseClassName()) return std::make_shared<BackendUser>();
    if (className == PushInstallation::parseClassName()) return std::make_shared<PushInstallation>();
    return std::make_shared<BackendObject>(className);
}

}  // namespace backend
