#pragma once

#include "platform/backend/messaging/ImConversation.h"

// What a chat screen on top of the "TQChat" storyboard takes: the conversation it shows.
class TQConversationScreen {
public:
    virtual ~TQConversationScreen() = default;
    virtual void setConv(const backend::ImConversationPtr& conv) = 0;
};
