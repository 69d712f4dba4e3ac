// The activity writes of the access layer: posting, the like toggle and commenting.
// Counters change only through server-side increments and the arrays "likes" and "comments"
// only through server-side add and remove, so what several users do at once adds up.
#include "app/service/TQNetworkAction.h"

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/image/ImageCodec.h"

namespace {

constexpr double kPhotoQuality = 0.5;

fnd::Error photoMissing() {
    return fnd::Error(backend::errc::kInvalidFileName, backend::kBackendErrorDomain, "the photo could not be encoded");
}

std::optional<std::string> validTitleOf(const TQCustomUser& user) {
    auto property = user.skillProperty();
    return property ? property->getValidUserTitle() : std::nullopt;
}

std::optional<std::string> validAvatarTagOf(const TQCustomUser& user) {
    auto property = user.skillProperty();
    return property ? property->getValidAvatarTag() : std::nullopt;
}

bool containsUser(const fnd::Array& users, const std::string& userId) {
    for (const auto& value : users) {
        auto record = value.as<backend::BackendObject>();
        if (record && !userId.empty() && record->objectId() == userId) return true;
    }
    return false;
}

// What the activity page and the feed load with an activity, so a re-read shows the same.
const std::vector<std::string> kActivityIncludes = {"likes", "creator", "comments", "comments.commentCreator",
                                                    "comments.toUser", "channel"};

// Adds (uniquely) or removes the user's like and moves both counters with it.
void applyLike(TQActivity& activity, const fnd::Value& who, bool add) {
    int64_t step = add ? 1 : -1;
    if (add) {
        activity.addUniqueObject(who, "likes");
    } else {
        activity.removeObject(who, "likes");
    }
    activity.incrementKey("likeNum", step);
    activity.incrementKey("hotNum", step);
}

// The loaded like fields, to put back when the toggle does not reach the service.
struct LikeFields {
    fnd::Value likes, likeNum, hotNum;
    explicit LikeFields(const TQActivity& a) : likes(a.get("likes")), likeNum(a.get("likeNum")), hotNum(a.get("hotNum")) {}
    void restore(TQActivity& a) const {
        a.revertField("likes", likes);
        a.revertField("likeNum", likeNum);
        a.revertField("hotNum", hotNum);
    }
};

}  // namespace

void TQNetworkAction::createActivityWithActivityObject(const TQActivityObject& object, ActivityBlock block) {
    auto finish = [block](std::shared_ptr<TQActivity> activity, fnd::MaybeError error) {
        if (block) block(std::move(activity), std::move(error));
    };
    auto userRecord = currentUser();
    if (!userRecord) {
        finish(nullptr, notSignedIn());
        return;
    }
    TQCustomUser user(userRecord);
    auto activity = makeRecord<TQActivity>();

    if (object.imageType() == tq::kImageTypeOwnPhoto) {
        std::optional<fnd::Data> jpeg;
        if (object.activityPhoto()) jpeg = ui::ImageCodec::encodeJPEG(*object.activityPhoto(), kPhotoQuality);
        if (!jpeg) {
            finish(nullptr, photoMissing());
            return;
        }
        // Blocking upload on the caller's thread; the screen waits for it.
        auto file = backend::BackendFile::fileWithName("activityPhoto.jpg", std::move(*jpeg), client_);
        auto uploaded = file->save();
        if (!uploaded.ok()) {
            file->deleteInBackground();
            finish(nullptr, uploaded.error);
            return;
        }
        activity->setActivityPhoto(file);
    }

    activity->setCreator(userRecord);
    activity->setActivityContent(object.activityContent());
    activity->setIsDel(0);
    activity->setLikes({});
    activity->setComments({});
    activity->setImageType(object.imageType());
    activity->setIsSpecial(object.specialType());
    activity->setCreatorCardNo(user.cardNo());
    activity->setCreatorCardNumber(user.cardNumber());
    activity->setCreatorTitle(validTitleOf(user));
    activity->setCreatorAvatarTag(validAvatarTagOf(user));
    activity->setCreatorGender(user.gender());
    activity->setCreatorLocation(user.locationStr());
    activity->setCreatorNickname(user.nickname());
    activity->setCommentNum(0);
    activity->setLikeNum(0);
    activity->setHotNum(0);

    auto channel = object.toChannel();
    if (channel) {
        // Blocking re-read, so the post and the count start from the stored channel.
        channel->fetch();
        activity->setChannel(channel);
    }

    activity->saveInBackground([activity, userRecord, channel, finish](bool, fnd::MaybeError error) {
        if (error) {
            finish(nullptr, error);
            return;
        }
        TQCustomUser owner(userRecord);
        auto list = owner.activityArray();
        fnd::ObjectPtr entry = activity;
        list.emplace_back(entry);
        owner.setActivityArray(std::move(list));
        userRecord->saveInBackground([activity, channel, finish](bool, fnd::MaybeError error) {
            if (error) {
                // The activity stays stored, outside the user's own list.
                finish(nullptr, error);
                return;
            }
            if (!channel) {
                finish(activity, std::nullopt);
                return;
            }
            channel->incrementKey("channelContentSum", 1);
            channel->saveInBackground([activity, finish](bool, fnd::MaybeError error) {
                if (error) {
                    finish(nullptr, error);
                    return;
                }
                finish(activity, std::nullopt);
            });
        });
    });
}

void TQNetworkAction::likeOrNoOfActivity(const std::shared_ptr<TQActivity>& activity, FlagBlock block) {
    auto user = currentUser();
    if (!user || !activity) {
        if (block) block(false, notSignedIn());
        return;
    }
    bool liked = containsUser(activity->likes(), user->objectId());
    fnd::Value who(std::static_pointer_cast<backend::BackendObject>(user));
    LikeFields before(*activity);
    applyLike(*activity, who, !liked);
    // The counters move only when the stored likes change: the save holds only while the
    // user is (for an unlike) or is not (for a like) among them. A copy older than the stored
    // record is refused rather than counted twice or below the true number.
    backend::BackendQuery condition(TQActivity::parseClassName(), client_);
    if (liked) {
        condition.whereKeyContainsAllObjectsInArray("likes", fnd::Array{who});
    } else {
        condition.whereKeyDoesNotContainAllObjectsInArray("likes", fnd::Array{who});
    }
    activity->saveInBackgroundIf(condition, [activity, before, block](bool succeeded, fnd::MaybeError error) {
        if (!error) {
            if (block) block(succeeded, std::nullopt);
            return;
        }
        before.restore(*activity);
        if (error->code != backend::errc::kConditionNotMet) {
            if (block) block(false, error);
            return;
        }
        // The stored likes already differ from this copy: read the activity again, so the
        // screen shows (and the next toggle starts from) its true state.
        activity->fetchInBackgroundWithKeys(kActivityIncludes, [block](backend::BackendObjectPtr, fnd::MaybeError readError) {
            if (block) block(!readError, readError);
        });
    });
}

void TQNetworkAction::commentToUser(const std::shared_ptr<backend::BackendUser>& toUser,
                                    const std::optional<std::string>& toUserName,
                                    const std::shared_ptr<TQActivity>& activity, const std::string& content,
                                    CommentBlock block) {
    auto userRecord = currentUser();
    if (!userRecord || !activity) {
        if (block) block(nullptr, notSignedIn());
        return;
    }
    TQCustomUser user(userRecord);
    auto comment = makeRecord<TQComment>();
    comment->setCommentContent(content);
    comment->setCommentCreator(userRecord);
    comment->setCommentCreatorName(user.nickname());
    comment->setActivity(activity);
    comment->setToUser(toUser);
    comment->setToUserName(toUserName);
    comment->setCommentCardNo(user.cardNo());
    comment->setCommentCardNumber(user.cardNumber());
    comment->setCommentAvatarUrl(user.avatarUrl());
    comment->setCommentTitle(validTitleOf(user));
    comment->setCommentLocation(user.locationStr());
    comment->setCommentGender(user.gender());
    comment->setIsDel(0);
    // A comment takes the appearance of its activity.
    comment->setIsSpecial(activity->isSpecial());

    comment->saveInBackground([comment, activity, block](bool, fnd::MaybeError error) {
        if (error) {
            if (block) block(nullptr, error);
            return;
        }
        activity->incrementKey("commentNum", 1);
        activity->incrementKey("hotNum", 1);
        activity->addObject(fnd::Value(std::static_pointer_cast<backend::BackendObject>(comment)), "comments");
        activity->saveInBackground([comment, block](bool, fnd::MaybeError error) {
            if (!block) return;
            if (error) {
                // The comment stays stored without being in the activity's list.
                block(nullptr, error);
                return;
            }
            block(comment, std::nullopt);
        });
    });
}
