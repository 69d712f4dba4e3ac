/*
 * Returns an effect only while it lasts, judged by the server clock and not the device's.
 */
#include "app/model/TQSkillProperty.h"

#include "app/model/TQServerTime.h"

std::optional<std::string> TQSkillProperty::getValidUserTitle() const {
    auto title = userTitle();
    if (!title) return std::nullopt;
    // Before a clock is installed hasPassed answers true, so no title shows even with an end date
    // far ahead.
    if (TQServerTime::hasPassed(userTitleEndDate())) return std::nullopt;
    return title;
}

std::optional<std::string> TQSkillProperty::getValidAvatarTag() const {
    auto tag = avatarTag();
    if (!tag) return std::nullopt;
    if (TQServerTime::hasPassed(avatarTagEndDate())) return std::nullopt;
    return tag;
}
