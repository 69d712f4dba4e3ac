#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/model/RecordFields.h"

// The skill effects other users cast on one user (backend class "TQSkillProperty").
class TQSkillProperty : public backend::BackendObject {
public:
    static std::string parseClassName() { return "TQSkillProperty"; }
    TQSkillProperty() : backend::BackendObject(parseClassName()) {}
    static std::shared_ptr<TQSkillProperty> object() { return std::make_shared<TQSkillProperty>(); }

    TQ_STRING_FIELD(userTitle, setUserTitle)
    TQ_STRING_FIELD(userTitleEndDate, setUserTitleEndDate)
    TQ_STRING_FIELD(autoMessageSkill, setAutoMessageSkill)
    TQ_STRING_FIELD(autoMessageEndDate, setAutoMessageEndDate)
    TQ_STRING_FIELD(avatarTag, setAvatarTag)
    TQ_STRING_FIELD(avatarTagEndDate, setAvatarTagEndDate)

    // The title / headwear while its end time has not passed on the server clock; an effect
    // without an end time is never valid.
    std::optional<std::string> getValidUserTitle() const;
    std::optional<std::string> getValidAvatarTag() const;
};
