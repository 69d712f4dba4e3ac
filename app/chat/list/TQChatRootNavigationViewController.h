#pragma once

#include <string>

#include "platform/ui/controller/NavigationController.h"

// A navigation controller of the chat screens titled "聊天"; scenes that return to it unwind
// with "unwindToChatRootNavigationView", which dismisses what it presented.
class TQChatRootNavigationViewController : public ui::NavigationController {
public:
    static constexpr const char* kClassName = "TQChatRootNavigationViewController";
    static constexpr const char* kUnwindAction = "unwindToChatRootNavigationView";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void unwindToChatRootNavigationView(const ui::StoryboardSegue& segue);
};
