/*
 * Lets a chat list report the selected conversation and the total unread count; the conversation
 * comes as a shared pointer that a receiver can copy to keep.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend/messaging/ImConversation.h"

class CDChatListVC;

// Both are optional: the defaults do nothing.
class CDChatListVCDelegate {
public:
    virtual ~CDChatListVCDelegate() = default;
    virtual void viewControllerDidSelectConv(CDChatListVC&, const std::shared_ptr<backend::ImConversation>&) {}
    virtual void setBadgeWithTotalUnreadCount(int64_t) {}
};
