/*
 * Reads the push and chat rates and the size of the push log from the settings, each falling back
 * to its default on its own.
 */
#include "platform/backend/service/bounds/PushLimits.h"

#include "platform/backend/service/bounds/LimitSetting.h"

namespace backend {

PushLimits PushLimits::fromSettings(const fnd::Settings& settings) {
    PushLimits l;
    // A setting of 0 does not lift a limit: limitSetting takes values from 1 up, so 0 here leaves
    // the default of 60 in force.
    l.perSenderPerMinute = limitSetting(settings, "push_per_sender_per_minute", l.perSenderPerMinute);
    l.perSenderAndTargetPerMinute =
        limitSetting(settings, "push_per_sender_per_target_per_minute", l.perSenderAndTargetPerMinute);
    l.perTargetPerMinute = limitSetting(settings, "push_per_target_per_minute", l.perTargetPerMinute);
    l.loggedPerUser = limitSetting(settings, "push_log_rows_per_user", l.loggedPerUser);
    l.chatPerSenderAndTargetPerMinute =
        limitSetting(settings, "chat_per_sender_per_target_per_minute", l.chatPerSenderAndTargetPerMinute);
    l.chatPerTargetPerMinute = limitSetting(settings, "chat_per_target_per_minute", l.chatPerTargetPerMinute);
    return l;
}

}  // namespace backend
