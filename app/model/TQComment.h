/*
 * Maps a comment record to typed accessors and ties it to its activity and to two users, the
 * writer and the one addressed. The writer's name, card, avatar URL, title, location and gender
 * are fields of the comment itself, not read through the commentCreator pointer.
 */
#pragma once

#include <memory>
#include <string>

#include "app/model/RecordFields.h"
#include "app/model/TQActivity.h"
#include "platform/backend/sdk/BackendUser.h"

// One comment or reply on an activity (backend class "TQComment"); it takes the appearance
// of its activity.
class TQComment : public backend::BackendObject {
public:
    // Also handed to the base constructor, so both always agree on the class name.
    static std::string parseClassName() { return "TQComment"; }
    TQComment() : backend::BackendObject(parseClassName()) {}
    static std::shared_ptr<TQComment> object() { return std::make_shared<TQComment>(); }

    // The pointer is typed as TQActivity, which is why its header is included here.
    TQ_POINTER_FIELD(TQActivity, activity, setActivity)
    TQ_POINTER_FIELD(backend::BackendUser, commentCreator, setCommentCreator)
    TQ_STRING_FIELD(commentCreatorName, setCommentCreatorName)
    TQ_POINTER_FIELD(backend::BackendUser, toUser, setToUser)
    TQ_STRING_FIELD(toUserName, setToUserName)
    TQ_STRING_FIELD(commentContent, setCommentContent)
    TQ_INTEGER_FIELD(commentCardNo, setCommentCardNo)
    TQ_STRING_FIELD(commentCardNumber, setCommentCardNumber)
    TQ_STRING_FIELD(commentAvatarUrl, setCommentAvatarUrl)
    TQ_STRING_FIELD(commentTitle, setCommentTitle)
    TQ_STRING_FIELD(commentLocation, setCommentLocation)
    TQ_INTEGER_FIELD(commentGender, setCommentGender)
    TQ_INTEGER_FIELD(isDel, setIsDel)
    TQ_INTEGER_FIELD(isSpecial, setIsSpecial)
};
