#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/viewmodel/TQViewModelProperty.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/ui/image/Image.h"

// What the head of a profile shows (own profile and another user's): the user in the normal
// or the shapeshifted look, the effects that run now, the card face and the draw countdown.
// The user comes with its skillProperty record loaded.
class TQProfileViewModel {
public:
    TQProfileViewModel() = default;
    static TQProfileViewModel initWithUser(const std::shared_ptr<backend::BackendUser>& user, bool special);

    TQ_VM_PROPERTY(bool, isSpecial, setIsSpecial)
    TQ_VM_PROPERTY(std::optional<std::string>, profileImageStr, setProfileImageStr)
    TQ_VM_PROPERTY(ui::ImagePtr, profileDefaultImage, setProfileDefaultImage)
    TQ_VM_PROPERTY(std::string, profileNameStr, setProfileNameStr)
    TQ_VM_PROPERTY(ui::ImagePtr, profileGenderImage, setProfileGenderImage)
    TQ_VM_PROPERTY(ui::ImagePtr, profileTitleImage, setProfileTitleImage)
    TQ_VM_PROPERTY(std::optional<std::string>, profileTitleStr, setProfileTitleStr)
    TQ_VM_PROPERTY(ui::ImagePtr, profileCardImage, setProfileCardImage)
    TQ_VM_PROPERTY(std::string, profileCardTitle, setProfileCardTitle)
    TQ_VM_PROPERTY(std::optional<std::string>, profileCardDetail, setProfileCardDetail)
    TQ_VM_PROPERTY(double, cardLimitTime, setCardLimitTime)
    TQ_VM_PROPERTY(std::optional<std::string>, freeCardNum, setFreeCardNum)
    TQ_VM_PROPERTY(std::optional<std::vector<ui::ImagePtr>>, imageArr, setImageArr)
    TQ_VM_PROPERTY(int64_t, voiceIconGender, setVoiceIconGender)
    TQ_VM_PROPERTY(std::string, getCardNum, setGetCardNum)
};
