#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/TQActivity.h"
#include "app/viewmodel/TQViewModelProperty.h"
#include "platform/ui/image/Image.h"

// What an activity row or the head of an activity page shows, built once from the activity,
// the current user and the card catalogue. A shapeshifted activity shows the card's figure
// (an image name, loaded from the bundle while isSpecial) and "card name#serial" instead of
// the author's avatar URL and nickname.
class TQActivityViewModel {
public:
    TQActivityViewModel() = default;
    static TQActivityViewModel initWithModel(const std::shared_ptr<TQActivity>& activity);
    // The author's name as the activity shows it: "card name#serial" when shapeshifted, else the
    // nickname. The blacklist holds names as they were shown, so checks compare this one.
    static std::optional<std::string> shownName(const TQActivity& activity);

    TQ_VM_PROPERTY(std::optional<std::string>, avatarImageUrl, setAvatarImageUrl)
    TQ_VM_PROPERTY(ui::ImagePtr, avatarDefaultImage, setAvatarDefaultImage)
    TQ_VM_PROPERTY(std::optional<std::string>, nickname, setNickname)
    TQ_VM_PROPERTY(int64_t, gender, setGender)
    TQ_VM_PROPERTY(ui::ImagePtr, titleIcon, setTitleIcon)
    TQ_VM_PROPERTY(ui::ImagePtr, genderIcon, setGenderIcon)
    TQ_VM_PROPERTY(ui::ImagePtr, locationIcon, setLocationIcon)
    TQ_VM_PROPERTY(ui::ImagePtr, lineIcon, setLineIcon)
    TQ_VM_PROPERTY(std::optional<std::string>, title, setTitle)
    TQ_VM_PROPERTY(bool, isSpecial, setIsSpecial)
    TQ_VM_PROPERTY(bool, isSelf, setIsSelf)
    TQ_VM_PROPERTY(ui::ImagePtr, specialImage, setSpecialImage)
    TQ_VM_PROPERTY(std::string, details, setDetails)
    TQ_VM_PROPERTY(ui::ImagePtr, activityImage, setActivityImage)
    TQ_VM_PROPERTY(std::optional<std::string>, activityImageUrl, setActivityImageUrl)
    TQ_VM_PROPERTY(std::optional<std::string>, activityContent, setActivityContent)
    TQ_VM_PROPERTY(std::string, commentNumStr, setCommentNumStr)
    TQ_VM_PROPERTY(std::string, likeNumStr, setLikeNumStr)
    TQ_VM_PROPERTY(std::optional<std::string>, hotNumStr, setHotNumStr)
    TQ_VM_PROPERTY(ui::ImagePtr, likeImage, setLikeImage)
    TQ_VM_PROPERTY(std::optional<std::string>, channelName, setChannelName)
    TQ_VM_PROPERTY(std::optional<std::vector<ui::ImagePtr>>, avatarTagImageArray, setAvatarTagImageArray)
    TQ_VM_PROPERTY(ui::ImagePtr, avatarImage, setAvatarImage)
};
