#pragma once

#include <memory>

#include "platform/foundation/Error.h"

namespace ui {

// What a storyboard or nib look-up gives: the object, or an error saying what was missing.
template <class T>
struct Loaded {
    std::shared_ptr<T> value;
    fnd::MaybeError error;

    explicit operator bool() const { return value != nullptr; }
    T* operator->() const { return value.get(); }
    const std::shared_ptr<T>& get() const { return value; }
};

inline constexpr const char* kStoryboardErrorDomain = "ui.storyboard";
inline constexpr int64_t kStoryboardErrorMissing = 1;

}  // namespace ui
