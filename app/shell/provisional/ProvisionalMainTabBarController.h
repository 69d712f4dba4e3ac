#pragma once

#include "platform/ui/controller/TabBarController.h"

// The main screens until their own controllers exist: four tabs (activities, channels,
// chat, profile); the chat tab is a navigation stack on the conversation list.
class ProvisionalMainTabBarController : public ui::TabBarController {
public:
    static constexpr const char* kClassName = "ProvisionalMainTabBarController";
    std::string className() const override { return kClassName; }
    // Made with its four tabs.
    static std::shared_ptr<ProvisionalMainTabBarController> make();
};
