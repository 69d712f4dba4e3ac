#pragma once

#include "platform/ui/controller/NavigationController.h"

// The navigation controller of the entry scenes (the menu at its root). Every screen of the
// entry flow comes back with the same green arrow: a controller gets the entry's back item
// when something is pushed over it, unless it chose one of its own.
class TQEntryLoginNavController : public ui::NavigationController {
public:
    static constexpr const char* kClassName = "TQEntryLoginNavController";
    std::string className() const override { return kClassName; }

    void pushViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated) override;
};
