#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend/sdk/BackendObject.h"

namespace backend {

// Class name → factory of the typed record class. Records come back from any query as the
// registered class of their class name, whenever it was registered.
class ClassRegistry {
public:
    using Factory = std::function<BackendObjectPtr()>;
    static std::shared_ptr<ClassRegistry> shared();

    void add(const std::string& className, Factory factory);
    BackendObjectPtr make(const std::string& className) const;  // a plain BackendObject when unknown
    bool has(const std::string& className) const;
    // Gives a made record the class name it was registered under.
    static void rename(BackendObject& object, const std::string& className) { object.setClassName(className); }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Factory> factories_;
};

// Registers T (a BackendObject subclass with `static std::string parseClassName()` and a
// default constructor) under its class name, or under another name that it also serves.
template <class T>
void registerSubclass(const std::string& className = T::parseClassName()) {
    ClassRegistry::shared()->add(className, [className] {
        auto object = std::make_shared<T>();
        ClassRegistry::rename(*object, className);
        return BackendObjectPtr(std::move(object));
    });
}

}  // namespace backend
