#pragma once

#include <memory>

#include "platform/backend/messaging/ImConversation.h"
#include "platform/ui/controller/ViewController.h"

// What the feed pages ask their tab root to do. Both operations are optional.
class TQActivityViewControllerDelegate {
public:
    virtual ~TQActivityViewControllerDelegate() = default;
    virtual bool respondsToPresentViewController() const { return false; }
    virtual void presentViewController(const std::shared_ptr<ui::ViewController>& /*controller*/) {}
    virtual void presentChatViewWithConversation(const backend::ImConversationPtr& /*conversation*/, bool /*special*/) {}
};
