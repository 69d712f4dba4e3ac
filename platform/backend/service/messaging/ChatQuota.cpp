/*
 * Judges whether a chat message or a new conversation may still be stored, and counts it if so.
 * Both entry points pick their own count limits and go through admit(), which asks the store's
 * reserve first, then the account's quota, then account and address together. Messages and
 * conversations have separate counts but draw on the same byte counts.
 */
#include "platform/backend/service/messaging/ChatQuota.h"

#include <string>
#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/bounds/LimitSetting.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

// Each default is passed as the fallback of its own setting, so a bad value leaves the others
// untouched.
ChatLimits ChatLimits::fromSettings(const fnd::Settings& settings) {
    ChatLimits l;
    l.messagesPerAccount = limitSetting(settings, "chat_messages_per_account", l.messagesPerAccount);
    l.bytesPerAccount = limitSetting(settings, "chat_bytes_per_account", l.bytesPerAccount, 9e15);
    l.conversationsPerAccount = limitSetting(settings, "chat_conversations_per_account", l.conversationsPerAccount);
    l.messagesPerAddress = limitSetting(settings, "chat_messages_per_address", l.messagesPerAddress);
    l.bytesPerAddress = limitSetting(settings, "chat_bytes_per_address", l.bytesPerAddress, 9e15);
    l.conversationsPerAddress = limitSetting(settings, "chat_conversations_per_address", l.conversationsPerAddress);
    l.windowSeconds = limitSetting(settings, "chat_quota_window_seconds", l.windowSeconds);
    return l;
}

namespace chatquota {

namespace {

// One thing counted: its kind ("messages", "conversations") and how many of them and of the
// bytes an account and an address may store.
struct Counted {
    const char* kind;
    const char* what;  // in the refusal
    int64_t perAccount;
    int64_t perAddress;
};

// Whole megabytes as such, any other size in bytes.
std::string sizeText(int64_t bytes) {
    // 33554432 is 32 times 1048576 and reads "32 MB"; 1500000 leaves a remainder and reads
    // "1500000 bytes".
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

fnd::Error refusal(const std::string& who, const ChatLimits& limits, const Counted& counted, int64_t most,
                   int64_t bytes) {
    // Rounds up to whole hours, so a short window never reads as 0: 86400 seconds give 24, 5400
    // give 2 and 1 gives 1.
    const auto hours = std::to_string(int64_t((limits.windowSeconds + 3599) / 3600));
    return fnd::Error(errc::kChatQuotaExceeded, kBackendErrorDomain,
                      who + " stores at most " + std::to_string(most) + " " + counted.what + " and " + sizeText(bytes) +
                          " of chat in " + hours + " hours; try again later");
}

fnd::MaybeError admit(Service& service, const Context& context, const Counted& counted, int64_t bytes) {
    // The operator skips the store's reserve too, and nothing of his is counted.
    if (context.master) return std::nullopt;
    if (auto e = service.storeReserve().admit(context, bytes)) return e;
    const ChatLimits& limits = service.config().chat;
    const std::string kind = std::string("chat.") + counted.kind;
    // Each cap names a counter, whose it is, its ceiling and what this write adds: one item, or
    // its bytes.
    std::vector<WindowCounts::Cap> caps{{kind, context.userId, counted.perAccount, 1},
                                        {"chat.bytes", context.userId, limits.bytesPerAccount, bytes}};
    WindowCounts counts(service.db());
    // Read once, so that both judgements below use the same window.
    const double now = service.now();
    // The account's own quota is judged first, so the refusal names what was passed.
    if (auto e = counts.check(caps, limits.windowSeconds, now,
                              refusal("an account", limits, counted, counted.perAccount, limits.bytesPerAccount)))
        return e;
    // The account's caps stay in the list, so the last call covers all four counters. The
    // account's have just passed, which is why its refusal speaks of the address.
    caps.push_back({kind + ".address", context.clientAddress, counted.perAddress, 1});
    caps.push_back({"chat.bytes.address", context.clientAddress, limits.bytesPerAddress, bytes});
    return counts.admit(caps, limits.windowSeconds, now,
                        refusal("an address", limits, counted, counted.perAddress, limits.bytesPerAddress));
}

}  // namespace

fnd::MaybeError admitMessage(Service& service, const Context& context, int64_t bytes) {
    const ChatLimits& l = service.config().chat;
    return admit(service, context, {"messages", "messages", l.messagesPerAccount, l.messagesPerAddress}, bytes);
}

fnd::MaybeError admitConversation(Service& service, const Context& context, int64_t bytes) {
    const ChatLimits& l = service.config().chat;
    // The refusal says "new conversations" while the counter is "chat.conversations": "an account
    // stores at most 200 new conversations and 32 MB of chat in 24 hours".
    return admit(service, context, {"conversations", "new conversations", l.conversationsPerAccount, l.conversationsPerAddress},
                 bytes);
}

}  // namespace chatquota
}  // namespace backend
