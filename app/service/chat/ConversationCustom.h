#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImConversation.h"
#include "platform/ui/image/Image.h"

// What the chat asks of a conversation: its type, the partner of a one-to-one conversation,
// the name and title to show and a generated icon.
class ConversationCustom {
public:
    static constexpr int64_t kTypeOneToOne = 0;
    static constexpr int64_t kTypeGroup = 1;

    // The attribute "type"; absent counts as one-to-one.
    static int64_t type(const backend::ImConversation& conv);
    // The member that is not the own client id; empty unless the conversation has exactly two
    // members and the own id is one of them.
    static std::string otherId(const backend::ImConversation& conv);
    static std::string otherId(const backend::ImConversation& conv, const std::string& selfId);
    // One-to-one: the partner's nickname (blocking lookup); else the conversation's name.
    static std::string displayName(const backend::ImConversation& conv);
    // One-to-one: displayName; else "name(member count)".
    static std::string title(const backend::ImConversation& conv);
    // The generated icon: colour from the id, the name's first character in capitals.
    static ui::ImagePtr icon(const backend::ImConversation& conv);
    // The users' nicknames joined with "," (blocking lookups).
    static std::string nameOfUserIds(const std::vector<std::string>& userIds);
    // The first character of a text, in capitals; empty for an empty text.
    static std::string firstLetterUppercased(const std::string& text);
};
