#pragma once

#include "platform/ui/controller/NavigationController.h"

// The navigation controller of the entry scenes (the menu at its root).
class TQEntryLoginNavController : public ui::NavigationController {
public:
    static constexpr const char* kClassName = "TQEntryLoginNavController";
    std::string className() const override { return kClassName; }
};
