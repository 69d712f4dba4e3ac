#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Error.h"

namespace backend {

class BackendObject;
using BackendObjectPtr = std::shared_ptr<BackendObject>;
using ObjectList = std::vector<BackendObjectPtr>;

// What a blocking call returns: a value, or an error (never both).
template <class T>
struct Result {
    T value{};
    fnd::MaybeError error;
    bool ok() const { return !error.has_value(); }
};

// Completion callbacks; they run on the main queue with a result or an error, never both.
using BoolCallback = std::function<void(bool succeeded, fnd::MaybeError error)>;
using ObjectCallback = std::function<void(BackendObjectPtr object, fnd::MaybeError error)>;
using ArrayCallback = std::function<void(ObjectList objects, fnd::MaybeError error)>;
using CountCallback = std::function<void(int64_t count, fnd::MaybeError error)>;

// Casts every record of a list to a subclass (records of another class are left out).
template <class T>
std::vector<std::shared_ptr<T>> castAll(const ObjectList& objects) {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(objects.size());
    for (const auto& o : objects)
        if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
    return out;
}

}  // namespace backend
