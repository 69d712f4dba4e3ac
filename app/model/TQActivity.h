#pragma once

#include <memory>
#include <string>

#include "app/model/RecordFields.h"
#include "app/model/TQChannel.h"
#include "platform/backend/sdk/BackendUser.h"

// One posted activity (backend class "TQActivity"). Author fields are a snapshot taken when
// the activity was created; the counters move only through server-side increments.
class TQActivity : public backend::BackendObject {
public:
    static std::string parseClassName() { return "TQActivity"; }
    TQActivity() : backend::BackendObject(parseClassName()) {}
    static std::shared_ptr<TQActivity> object() { return std::make_shared<TQActivity>(); }

    TQ_POINTER_FIELD(backend::BackendUser, creator, setCreator)
    TQ_ARRAY_FIELD(comments, setComments)
    TQ_ARRAY_FIELD(likes, setLikes)
    TQ_FILE_FIELD(activityPhoto, setActivityPhoto)
    TQ_STRING_FIELD(activityContent, setActivityContent)
    TQ_INTEGER_FIELD(isDel, setIsDel)
    TQ_INTEGER_FIELD(imageType, setImageType)
    TQ_INTEGER_FIELD(isSpecial, setIsSpecial)
    TQ_INTEGER_FIELD(creatorCardNo, setCreatorCardNo)
    TQ_STRING_FIELD(creatorCardNumber, setCreatorCardNumber)
    TQ_STRING_FIELD(creatorTitle, setCreatorTitle)
    TQ_INTEGER_FIELD(creatorGender, setCreatorGender)
    TQ_STRING_FIELD(creatorLocation, setCreatorLocation)
    TQ_STRING_FIELD(creatorNickname, setCreatorNickname)
    TQ_STRING_FIELD(creatorAvatarTag, setCreatorAvatarTag)
    TQ_INTEGER_FIELD(commentNum, setCommentNum)
    TQ_INTEGER_FIELD(likeNum, setLikeNum)
    TQ_INTEGER_FIELD(hotNum, setHotNum)
    TQ_POINTER_FIELD(TQChannel, channel, setChannel)

    // 1 once the current user reported the activity. Kept on this loaded record only and
    // never sent: as a stored field any later save (a like) would mark it for every user.
    int64_t isReport() const { return isReport_; }
    void setIsReport(int64_t v) { isReport_ = v; }

private:
    int64_t isReport_ = 0;
};
