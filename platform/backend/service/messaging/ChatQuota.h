#pragma once

#include <cstdint>

#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

class Service;
struct Context;

// What one account, and one client address, may store of chat over a sliding window: the
// messages sent and their bytes, the conversations made and their bytes (name and
// attributes). Past one, 224 and nothing stored. An update replaces a conversation's name and
// attributes within their bounds (MessagingLimits) and adds nothing, so it is not counted.
//
// A person chatting all day sends a thousand messages of a few hundred bytes (pictures and voice
// go as files; their messages hold a URL) and starts a conversation per person he chats with,
// plus the welcome chat and one per shapeshifted post: the account's quotas are five times
// that, 500 messages of the largest size, and two hundred new conversations. An address is
// often shared (an office, a carrier's NAT): it has room for a hundred such people, sixteen
// accounts at their full bytes, and keeps one machine to 512 MB of the disk a day.
// In process nothing has an address.
struct ChatLimits {
    int64_t messagesPerAccount = 5000;
    int64_t bytesPerAccount = int64_t(32) << 20;
    int64_t conversationsPerAccount = 200;
    int64_t messagesPerAddress = 100000;
    int64_t bytesPerAddress = int64_t(512) << 20;
    int64_t conversationsPerAddress = 5000;
    double windowSeconds = 86400;

    // "chat_messages_per_account", "chat_bytes_per_account", "chat_conversations_per_account",
    // "chat_messages_per_address", "chat_bytes_per_address", "chat_conversations_per_address",
    // "chat_quota_window_seconds"; bad ones keep the defaults.
    static ChatLimits fromSettings(const fnd::Settings& settings);
};

namespace chatquota {

// Counts a message of `bytes` (inside the send's transaction), or answers 224 past a quota; 225
// when it would take the store into its reserve (StoreReserve). The operator has none.
fnd::MaybeError admitMessage(Service& service, const Context& context, int64_t bytes);
// Counts a new conversation of `bytes` as written, or answers 224 past a quota (225 likewise).
fnd::MaybeError admitConversation(Service& service, const Context& context, int64_t bytes);

}  // namespace chatquota
}  // namespace backend
