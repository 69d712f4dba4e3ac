#pragma once

#include <memory>

#include "platform/foundation/Object.h"

namespace ui {

class View;

// The object a view's notifications carry: one per view, so observers can filter by it.
class ViewHandle : public fnd::Object {
public:
    explicit ViewHandle(std::weak_ptr<View> v) : view(std::move(v)) {}
    std::string className() const override { return "ViewHandle"; }
    std::weak_ptr<View> view;
};

}  // namespace ui
