#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TQComment.h"
#include "app/viewmodel/TQViewModelProperty.h"
#include "platform/ui/image/Image.h"

// What a comment row of the activity page shows. A comment takes the appearance of its
// activity; the current user's own comments are signed "我" and sit in the own bubble.
class TQActivityCommentViewModel {
public:
    TQActivityCommentViewModel() = default;
    static TQActivityCommentViewModel initWithData(const std::shared_ptr<TQComment>& comment);
    // The commenter's name as the comment shows it to others: "card name#serial" when
    // shapeshifted, else the nickname. The blacklist holds names as they were shown.
    static std::optional<std::string> shownName(const TQComment& comment);

    TQ_VM_PROPERTY(std::optional<std::string>, avatarImageUrl, setAvatarImageUrl)
    TQ_VM_PROPERTY(ui::ImagePtr, avatarDefaultImage, setAvatarDefaultImage)
    TQ_VM_PROPERTY(std::optional<std::string>, commentNickname, setCommentNickname)
    TQ_VM_PROPERTY(ui::ImagePtr, commentGenderIcon, setCommentGenderIcon)
    TQ_VM_PROPERTY(ui::ImagePtr, commentTitleIcon, setCommentTitleIcon)
    TQ_VM_PROPERTY(std::optional<std::string>, commentTitle, setCommentTitle)
    TQ_VM_PROPERTY(std::string, commentContent, setCommentContent)
    TQ_VM_PROPERTY(std::string, commentDetials, setCommentDetials)
    TQ_VM_PROPERTY(ui::ImagePtr, commentBgImage, setCommentBgImage)
    TQ_VM_PROPERTY(ui::ImagePtr, commentSpecialIcon, setCommentSpecialIcon)
    TQ_VM_PROPERTY(bool, isSelf, setIsSelf)
    TQ_VM_PROPERTY(bool, isSpecial, setIsSpecial)
};
