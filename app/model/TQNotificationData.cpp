/*
 * Reads a push payload into typed fields once, at construction, through the two loose converters
 * above the constructor.
 */
#include "app/model/TQNotificationData.h"

#include "app/model/LooseValue.h"

namespace {

std::optional<std::string> text(const fnd::Dictionary& data, const char* key) { return tq::stringOf(data[key]); }

// Numbers may travel as numbers or as decimal text.
int64_t integer(const fnd::Dictionary& data, const char* key) { return tq::integerOf(data[key]); }

}  // namespace

TQNotificationData::TQNotificationData(const fnd::Dictionary& data) {
    // This key is all lower case, unlike the member name; the other keys match their members.
    userName = text(data, "username");
    userGender = integer(data, "userGender");
    notificationType = integer(data, "notificationType");
    userComment = text(data, "userComment");
    activityId = text(data, "activityId");
    activityContent = text(data, "activityContent");
    activityImageType = integer(data, "activityImageType");
    // Must follow the line that reads the type. Type 0, or a missing one, reads the URL; type 3
    // leaves it nullopt even if the payload has one.
    if (activityImageType == 0) activityPhotoUrl = text(data, "activityPhotoUrl");
}
