#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"

namespace backend {
class ImConversation;
}

// One conversation of the chat list: its id, the conversation (filled by the recent-room
// list), the newest stored message (none when the room has none) and the unread counter.
struct CDRoom {
    std::string convid;
    std::shared_ptr<backend::ImConversation> conv;
    backend::TypedMessagePtr lastMsg;
    int64_t unreadCount = 0;
};

using CDRoomPtr = std::shared_ptr<CDRoom>;
