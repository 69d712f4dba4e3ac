#include "app/model/TQNotificationData.h"

namespace {

std::optional<std::string> text(const fnd::Dictionary& data, const char* key) {
    const fnd::Value& v = data[key];
    if (!v.isString()) return std::nullopt;
    return v.asString();
}

// Numbers may travel as numbers or as decimal text.
int64_t integer(const fnd::Dictionary& data, const char* key) {
    const fnd::Value& v = data[key];
    if (v.isString()) {
        try {
            return std::stoll(v.asString());
        } catch (...) {
            return 0;
        }
    }
    return v.asInt();
}

}  // namespace

TQNotificationData::TQNotificationData(const fnd::Dictionary& data) {
    userName = text(data, "username");
    userGender = integer(data, "userGender");
    notificationType = integer(data, "notificationType");
    userComment = text(data, "userComment");
    activityId = text(data, "activityId");
    activityContent = text(data, "activityContent");
    activityImageType = integer(data, "activityImageType");
    if (activityImageType == 0) activityPhotoUrl = text(data, "activityPhotoUrl");
}
