#pragma once

#include <memory>

#include "platform/ui/controller/NavigationController.h"

// The chat's navigation controller (scene "TQChatNavigationController"). When it is dismissed
// with a detail screen pushed over the chat, only that screen hears of it; this tells the
// chat screens below that they went away too.
class TQChatNavigationController : public ui::NavigationController {
public:
    static constexpr const char* kClassName = "TQChatNavigationController";
    static std::shared_ptr<TQChatNavigationController> withRoot(const std::shared_ptr<ui::ViewController>& root);
    std::string className() const override { return kClassName; }
    void viewDidDisappear(bool animated) override;
};
