#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// One interaction notification as the notification list shows it, read from the payload kept
// in the push log.
class TQNotificationData {
public:
    TQNotificationData() = default;
    // Copies each payload key into its field; numbers read as integers (absent → 0). The photo
    // URL is read only for an activity without a theme image.
    explicit TQNotificationData(const fnd::Dictionary& data);
    static TQNotificationData initWithData(const fnd::Dictionary& data) { return TQNotificationData(data); }

    std::optional<std::string> userName;
    int64_t userGender = 0;
    int64_t notificationType = 0;
    std::optional<std::string> userComment;
    std::optional<std::string> activityId;
    std::optional<std::string> activityContent;
    int64_t activityImageType = 0;
    std::optional<std::string> activityPhotoUrl;
};
