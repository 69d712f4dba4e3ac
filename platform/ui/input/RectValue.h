/*
 * Wraps a rectangle as an object so that it can travel inside a generic value, with one helper to
 * pack it and one to unpack it.
 */
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/geometry/Geometry.h"

namespace ui {

// A rectangle carried in notification user info (keyboard frames).
class RectValue : public fnd::Object {
public:
    explicit RectValue(Rect r) : rect(r) {}
    std::string className() const override { return "RectValue"; }
    // Compares by content; an object of another class is unequal.
    bool isEqualTo(const fnd::Object& other) const override {
        auto o = dynamic_cast<const RectValue*>(&other);
        return o && o->rect == rect;
    }
    Rect rect;
};

inline fnd::Value valueWithRect(Rect r) { return fnd::Value(std::make_shared<RectValue>(r)); }
inline Rect rectFromValue(const fnd::Value& v) {
    auto r = v.as<RectValue>();
    // A value that holds no RectValue gives a default Rect.
    return r ? r->rect : Rect();
}

}  // namespace ui
