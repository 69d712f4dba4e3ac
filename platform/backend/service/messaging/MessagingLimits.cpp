/*
 * Builds the messaging bounds by starting from the struct's built-in defaults and offering each
 * named setting its default as the fallback.
 */
#include "platform/backend/service/messaging/MessagingLimits.h"

#include "platform/backend/service/bounds/LimitSetting.h"

namespace backend {

MessagingLimits MessagingLimits::fromSettings(const fnd::Settings& settings) {
    MessagingLimits l;
    l.maxAttributeBytes = limitSetting(settings, "messaging_max_attribute_bytes", l.maxAttributeBytes);
    l.maxGroupMembers = limitSetting(settings, "messaging_max_group_members", l.maxGroupMembers);
    l.inboxEventsPerClient = limitSetting(settings, "messaging_inbox_events_per_client", l.inboxEventsPerClient);
    l.inboxInstallationsPerUser =
        limitSetting(settings, "messaging_inbox_installations_per_user", l.inboxInstallationsPerUser);
    l.pageBytes = limitSetting(settings, "messaging_page_bytes", l.pageBytes);
    l.readBackMessages = limitSetting(settings, "messaging_read_back_messages", l.readBackMessages);
    // maxAttributeKeys, maxNameBytes, maxHistoryPage and maxInboxPage are not looked up above, so
    // they keep their defaults whatever the settings say.
    return l;
}

}  // namespace backend
