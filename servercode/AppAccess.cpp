#include "servercode/AppAccess.h"

#include "platform/backend/service/push/ClientPush.h"

namespace servercode {

namespace {
// A comment push's comment is as long as the service lets its alert be.
constexpr size_t kMaxCommentCharacters = backend::ClientPush::kMaxAlertCharacters;
}  // namespace

void declareAccess(backend::AccessSettings& access) {
    // The card catalogue is read before sign-in (a quick start draws a card); it, the channel
    // ranks and the recommendations are the operator's.
    for (const char* catalogue : {"TQConfig_Card", "TQConfig_Card_Review"})
        access.setClass(catalogue, {.readBeforeSignIn = true, .clientsWrite = false});
    for (const char* kept : {"ZTQChannelRank", "ZTQChannelRecommend"}) access.setClass(kept, {.clientsWrite = false});
    // Every user writes effects records (a skill cast writes another user's); only the operator deletes them.
    access.setClass("TQSkillProperty", {.clientsDelete = false});
    // The interaction push of a like or a comment, and nothing else. The app cuts the texts it
    // writes into one to these sizes (TQPushActivityNotification), names and comments included.
    for (auto key : std::initializer_list<backend::AccessSettings::PushKey>{{"activityId", 64},
                                                                            {"username", 100},
                                                                            {"userGender", 0},
                                                                            {"notificationType", 0},
                                                                            {"activityContent", 2000},
                                                                            {"activityImageType", 0},
                                                                            {"activityPhotoUrl", 2048},
                                                                            {"userComment", kMaxCommentCharacters}})
        access.allowPushKey(std::move(key));
}

}  // namespace servercode
