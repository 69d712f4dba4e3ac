// The conversation list's handling of received messages: sound, refresh, the own skill
// effects and the auto-reply voice.
#include <algorithm>

#include "app/chat/TQChatAttributes.h"
#include "app/chat/list/TQMainChatViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDCache.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDStorage.h"
#include "platform/backend/messaging/AudioMessage.h"
#include "platform/backend/messaging/ImConversation.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/Log.h"
#include "platform/media/sounds/SoundBundle.h"
#include "platform/media/sounds/SystemSounds.h"

namespace A = TQChatAttributes;

void TQMainChatViewController::receiveNotificationRefreshAction(const fnd::Notification& notification) {
    media::SystemSounds::play(kReceivedMessageSound);
    pullRefreshChatList();
    auto message = notification.object.as<backend::TypedMessage>();
    if (message && message->attributes().contains(A::kIsSkillMessage)) {
        fnd::Log::line("receive a skill message!!!!");
        reloadSkillProperty();
    }
    if (cflvc_) return;
    sendAutoReplyIfDue(message);
}

// Someone changed the own skill effects: read them again. A user without a skill property
// record has nothing to re-read.
void TQMainChatViewController::reloadSkillProperty() {
    auto user = backend::BackendUser::currentUser();
    if (!user) return;
    TQCustomUser fields(user);
    auto property = fields.skillProperty();
    if (!property || property->objectId().empty()) return;
    auto read = backend::BackendQuery::forSubclass<TQSkillProperty>()
                    .whereKeyEqualTo("objectId", fnd::Value(property->objectId()))
                    .getFirstObject();
    if (auto fresh = std::dynamic_pointer_cast<TQSkillProperty>(read.value)) fields.setSkillProperty(fresh);
    CDCache::registerUser(user);
}

void TQMainChatViewController::sendAutoReplyIfDue(const backend::TypedMessagePtr& message) {
    if (!message) return;
    auto it = std::find_if(rooms_.begin(), rooms_.end(),
                           [&](const CDRoomPtr& r) { return r->convid == message->conversationId(); });
    if (it == rooms_.end() || !(*it)->conv) return;
    CDRoomPtr room = *it;
    if (!A::boolValue(room->conv->attributes(), A::kIsNew)) return;
    // One auto-reply per conversation: a second message before the first is through sends none.
    if (autoReplying_.count(room->convid)) return;

    auto user = backend::BackendUser::currentUser();
    if (!user) return;
    auto property = TQCustomUser(user).skillProperty();
    if (!property) return;
    if (YVTimeSystem::sharedInstance()->curDateStrMoreThanDateStr(property->autoMessageEndDate())) return;
    sendAutoReply(room);
}

void TQMainChatViewController::sendAutoReply(const CDRoomPtr& room) {
    auto user = backend::BackendUser::currentUser();
    auto property = user ? TQCustomUser(user).skillProperty() : nullptr;
    if (!property) return;
    // Only a clip the application ships: the name comes from someone else's record.
    const std::string clip = media::SoundBundle::path(property->autoMessageSkill().value_or(""), "mp3");
    if (clip.empty()) {
        fnd::Log::line("chat list: the auto-reply clip is not in the bundle");
        return;
    }
    auto message = backend::AudioMessage::messageWithText("", clip);
    auto conv = room->conv;
    autoReplying_.insert(room->convid);
    std::weak_ptr<TQMainChatViewController> weak = self();
    const std::string convid = room->convid;
    conv->sendMessage(message, backend::ImConversation::kMessageSendOptionRequestReceipt,
                      [weak, message, conv, convid](bool succeeded, fnd::MaybeError error) {
                          auto s = weak.lock();
                          if (!s) return;
                          if (!succeeded || error) {
                              // "isNew" stays, so the next message tries again.
                              s->autoReplying_.erase(convid);
                              return;
                          }
                          s->storage_->insertMsg(*message);
                          s->clearAutoReplyFlag(conv);
                      });
}

// Writes "isNew" NO on the conversation as the server has it now, so that a key another
// member wrote meanwhile is not sent back with its old value.
void TQMainChatViewController::clearAutoReplyFlag(const backend::ImConversationPtr& conv) {
    std::weak_ptr<TQMainChatViewController> weak = self();
    const std::string convid = conv->conversationId();
    conv->fetchWithCallback([weak, conv, convid](bool, fnd::MaybeError fetchError) {
        auto s = weak.lock();
        if (!s) return;
        if (fetchError) {
            s->autoReplying_.erase(convid);
            return;
        }
        fnd::Dictionary attrs = A::withValue(conv->attributes(), A::kIsNew, fnd::Value(false));
        s->im_->updateConv(conv, std::nullopt, attrs, [weak, convid](backend::ImConversationPtr updated,
                                                                     fnd::MaybeError error) {
            auto again = weak.lock();
            if (!again) return;
            again->autoReplying_.erase(convid);
            if (!updated || error) return;
            again->im_->registerConvs({updated});
            // The room starts again at 0 unread; what it had added to the badge goes too.
            int64_t unread = 0;
            for (const auto& r : again->storage_->getRooms())
                if (r && r->convid == convid) unread = std::max<int64_t>(0, r->unreadCount);
            if (unread > 0) {
                auto installation = backend::PushInstallation::currentInstallation();
                installation->setBadge(std::max<int64_t>(0, installation->badge() - unread));
                installation->saveInBackground();
            }
            again->storage_->deleteRoomByConvid(convid);
            again->storage_->insertRoomWithConvid(convid);
            again->pullRefreshChatList();
        });
    });
}
