/*
 * Derives what the chat displays for a conversation from its attributes, members and name.
 * One-to-one conversations go through otherId to find the partner and nicknameOf to ask the
 * configured user delegate, while other types use the stored name. Those lookups may block, so
 * displayName, title and nameOfUserIds are best kept away from time-critical code.
 */
#include "app/service/chat/ConversationCustom.h"

#include <glib.h>

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/ImageIcon.h"

namespace {

// Without a delegate or a user the nickname is empty, so callers need no error path.
std::string nicknameOf(const std::string& userId) {
    auto delegate = CDIMConfig::config()->userDelegate();
    if (!delegate) return {};
    auto user = delegate->getUserById(userId);
    return user ? user->nickname() : std::string();
}

}  // namespace

int64_t ConversationCustom::type(const backend::ImConversation& conv) { return conv.attributes()["type"].asInt(); }

std::string ConversationCustom::otherId(const backend::ImConversation& conv) {
    return otherId(conv, CDIM::sharedInstance()->selfId());
}

std::string ConversationCustom::otherId(const backend::ImConversation& conv, const std::string& selfId) {
    const auto& members = conv.members();
    if (members.size() != 2 || selfId.empty()) return {};
    if (members[0] == selfId) return members[1];
    if (members[1] == selfId) return members[0];
    return {};
}

std::string ConversationCustom::displayName(const backend::ImConversation& conv) {
    if (type(conv) == kTypeOneToOne) return nicknameOf(otherId(conv));
    return conv.name().value_or("");
}

std::string ConversationCustom::title(const backend::ImConversation& conv) {
    if (type(conv) == kTypeOneToOne) return displayName(conv);
    // A group named "Team" with three members reads "Team(3)"; without a name just "(3)" remains.
    return displayName(conv) + "(" + std::to_string(conv.members().size()) + ")";
}

ui::ImagePtr ConversationCustom::icon(const backend::ImConversation& conv) {
    return ImageIcon::imageWithHashString(conv.conversationId(), firstLetterUppercased(conv.name().value_or("")));
}

std::string ConversationCustom::nameOfUserIds(const std::vector<std::string>& userIds) {
    std::string out;
    for (size_t i = 0; i < userIds.size(); ++i) {
        if (i) out += ",";
        // An unknown nickname keeps its place, so three users with the middle one missing give
        // "A,,C".
        out += nicknameOf(userIds[i]);
    }
    return out;
}

std::string ConversationCustom::firstLetterUppercased(const std::string& text) {
    if (text.empty()) return {};
    const char* start = text.c_str();
    // Stepping to the next character is defined for valid UTF-8 alone, so broken text ends here
    // with an empty result.
    if (!g_utf8_validate(start, static_cast<gssize>(text.size()), nullptr)) return {};
    const char* next = g_utf8_next_char(start);
    // Capitals can be longer than the source: "ß" becomes "SS". The returned buffer belongs to
    // this function and is freed below.
    gchar* upper = g_utf8_strup(start, next - start);
    std::string out(upper ? upper : "");
    g_free(upper);
    return out;
}
