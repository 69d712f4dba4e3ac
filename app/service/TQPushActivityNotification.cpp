/*
 * Turns one like or comment on an activity into a push aimed at the devices of a single user.
 * pushNotificationByType first asks shouldSkip and addressee, and payloadForType builds the data
 * only after both have let the push pass. These steps read the activity, the reply target and the
 * comment text held by the object, so those must be set before the send is started. Names and
 * texts are cut to size while the payload is built.
 */
#include "app/service/TQPushActivityNotification.h"

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TextCleaning.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/PushSender.h"
#include "platform/foundation/Log.h"

namespace {

// The text whole when it has at most `most` characters, else its first ones and "…" (as many
// characters in all).
std::string within(const std::string& text, size_t most) {
    // firstCharacters yields a prefix, so an equal byte length means that nothing was cut off, and
    // no separate count of characters is needed.
    if (tq::firstCharacters(text, most).size() == text.size()) return text;
    // One character is given up for the "…": "abcdefg" with a limit of 5 becomes "abcd…". The zero
    // case comes first because most - 1 would wrap round to a huge unsigned number.
    return most == 0 ? std::string() : tq::firstCharacters(text, most - 1) + "…";
}

}  // namespace

TQPushActivityNotification::TQPushActivityNotification(std::shared_ptr<TQActivity> activity,
                                                       std::shared_ptr<backend::Client> client)
    : curActivity_(std::move(activity)), client_(std::move(client)) {}

std::shared_ptr<backend::BackendUser> TQPushActivityNotification::currentUser() const {
    return backend::BackendUser::currentUser(client_);
}

bool TQPushActivityNotification::shouldSkip(int64_t type) const {
    auto me = currentUser();
    auto creator = curActivity_ ? curActivity_->creator() : nullptr;
    // Empty ids never count as equal; without that check two users that have no id yet would pass
    // for the same person.
    bool ownActivity = me && creator && !me->objectId().empty() && me->objectId() == creator->objectId();
    if (!ownActivity) return false;
    if (type == tq::kPushTypeLike) return true;
    // Types other than a like still go out from the author when a reply target is set, as when he
    // answers a reader under his own activity.
    return commentToUser_ == nullptr;
}

std::shared_ptr<backend::BackendUser> TQPushActivityNotification::addressee() const {
    if (commentToUser_) return commentToUser_;
    return curActivity_ ? curActivity_->creator() : nullptr;
}

std::optional<std::string> TQPushActivityNotification::senderName() const {
    // There is no fallback to the nickname here: when no special name can be formed, the push goes
    // out without a name.
    if (curActivity_ && curActivity_->isSpecial() != 0) return TQShareFunction::defaultFunc()->getCurrentSpecialName();
    auto me = currentUser();
    return me ? TQCustomUser(me).nickname() : std::nullopt;
}

fnd::Dictionary TQPushActivityNotification::payloadForType(int64_t type) const {
    auto me = currentUser();
    auto name = senderName();
    // Cut before the alert is put together, so a nickname of 300 characters takes 100 of the
    // alert's 500 and leaves room for the rest.
    if (name) name = within(*name, kMaxUsernameCharacters);
    std::string shown = name.value_or("");
    std::string alert = within(type == tq::kPushTypeLike ? shown + "赞了你的动态"
                                                         : shown + "评论了你的动态：\n" + userComment_.value_or(""),
                               kMaxAlertCharacters);
    fnd::Dictionary payload;
    payload.set("alert", alert);
    payload.set("badge", "Increment");
    payload.set("sound", "cheering.caf");
    payload.set("activityId", curActivity_ ? curActivity_->objectId() : std::string());
    // The key is left out when there is no name, while the alert then simply starts with its fixed
    // words.
    if (name) payload.set("username", *name);
    payload.set("userGender", fnd::Value(me ? TQCustomUser(me).gender() : int64_t{0}));
    payload.set("notificationType", fnd::Value(type));
    if (curActivity_) {
        if (auto content = curActivity_->activityContent()) payload.set("activityContent", within(*content, kMaxActivityContentCharacters));
        // The two picture keys exclude each other: an own photo is sent as a URL without
        // activityImageType, any other picture as its type number without a URL.
        if (curActivity_->imageType() != tq::kImageTypeOwnPhoto) {
            payload.set("activityImageType", fnd::Value(curActivity_->imageType()));
        } else {
            // An own-photo activity without an uploaded photo has no URL to send.
            auto photo = curActivity_->activityPhoto();
            if (photo && !photo->url().empty()) payload.set("activityPhotoUrl", photo->url());
        }
    }
    if (userComment_) payload.set("userComment", within(*userComment_, kMaxUserCommentCharacters));
    return payload;
}

void TQPushActivityNotification::pushNotificationByType(int64_t type, int64_t /*mode*/) {
    if (shouldSkip(type)) return;
    auto target = addressee();
    if (!target) return;
    auto query = backend::BackendQuery::installationQuery(client_);
    query.whereKeyEqualTo("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(target)));
    backend::PushSender sender(client_);
    sender.setProductionMode(true);
    sender.setQuery(std::move(query));
    sender.setData(payloadForType(type));
    // The callback captures nothing of this object, so the notification may be destroyed before
    // the answer arrives.
    sender.sendPushInBackground([](bool ok, fnd::MaybeError error) {
        if (!ok) fnd::Log::line("interaction push refused: " + (error ? error->localizedDescription() : "no answer"));
    });
}
