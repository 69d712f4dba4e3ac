#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/service/chat/CDUser.h"
#include "app/viewmodel/TQViewModelProperty.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/ui/image/Image.h"

// What the compact user pill of the chat list and the chat title shows, from a backend user
// (with its skillProperty record loaded) or from a chat user, in the normal or the
// shapeshifted look. Effects show only while they run on the server clock.
class TQUserInfoViewModel {
public:
    TQUserInfoViewModel() = default;
    static TQUserInfoViewModel initWithCDUser(const CDUser& user, bool special);
    static TQUserInfoViewModel initWithUser(const std::shared_ptr<backend::BackendUser>& user, bool special);

    TQ_VM_PROPERTY(bool, isSpecial, setIsSpecial)
    TQ_VM_PROPERTY(std::string, profileImageStr, setProfileImageStr)
    TQ_VM_PROPERTY(ui::ImagePtr, profileDefaultImage, setProfileDefaultImage)
    TQ_VM_PROPERTY(std::string, profileNameStr, setProfileNameStr)
    TQ_VM_PROPERTY(ui::ImagePtr, profileGenderImage, setProfileGenderImage)
    TQ_VM_PROPERTY(ui::ImagePtr, profileTitleImage, setProfileTitleImage)
    TQ_VM_PROPERTY(std::optional<std::string>, profileTitleStr, setProfileTitleStr)
    TQ_VM_PROPERTY(std::optional<std::string>, profileLocInfoStr, setProfileLocInfoStr)
    TQ_VM_PROPERTY(ui::ImagePtr, profileLocImage, setProfileLocImage)
    TQ_VM_PROPERTY(int64_t, voiceIconGender, setVoiceIconGender)
    TQ_VM_PROPERTY(std::optional<std::string>, getCardNum, setGetCardNum)

protected:
    // The user's values, whichever record they come from.
    struct Source {
        int64_t cardNo = 0;
        std::optional<std::string> cardNumber;
        int64_t gender = 0;
        std::optional<std::string> locationStr;
        std::optional<std::string> nickname;
        std::optional<std::string> avatarUrl;
        std::optional<std::string> userTitle;
        std::optional<std::string> userTitleEndDate;
        std::optional<std::string> autoMessageEndDate;
    };
    void fill(const Source& source, bool special);
    static Source sourceOf(const std::shared_ptr<backend::BackendUser>& user);
};
