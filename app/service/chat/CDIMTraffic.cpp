// The traffic side of the chat service: receipt, delivery, recent rooms and attachment paths.
#include <set>

#include "app/model/TQCustomUser.h"
#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDUtils.h"
#include "app/service/chat/ConversationCustom.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/PushInstallation.h"

void CDIM::didReceiveTypedMessage(const ConvPtr& conversation, const backend::TypedMessagePtr& message) {
    if (!message || message->messageId().empty() || !conversation) return;
    receiveMsg(message, conversation);
}

// Answers true for messages that receiveMsg is not meant to store, so they are not delivered
// again. For the rest the store is asked, not the outcome of receiveMsg: a repeated message is not
// inserted a second time, yet counts as kept.
bool CDIM::keepsMessage(const ConvPtr& conversation, const std::shared_ptr<backend::ImMessage>& message) {
    auto typed = std::dynamic_pointer_cast<backend::TypedMessage>(message);
    if (!typed || typed->messageId().empty() || !conversation) return true;
    return storage_->hasMsgWithMsgId(typed->messageId());
}

// Reads the badge, adds one and saves it, so two calls running at once could lose a count; keep it
// on one thread.
void CDIM::raiseBadge() {
    auto installation = backend::PushInstallation::currentInstallation(backendClient_);
    if (!installation) return;
    installation->setBadge(installation->badge() + 1);
    installation->save();  // blocking; the outcome does not matter here
}

bool CDIM::receiveMsg(const backend::TypedMessagePtr& msg, const ConvPtr& conv) {
    if (!msg || !conv) return false;
    const std::string& convid = conv->conversationId();
    storage_->insertRoomWithConvid(convid);
    // Zero means nothing was inserted, and everything below is skipped: no unread count, no badge,
    // no notice.
    if (storage_->insertMsg(*msg) == 0) return false;
    // The unread count rises for every stored message, the badge only when its conversation is not
    // the entered one. With none entered, the comparison below holds for any id.
    storage_->incrementUnreadWithConvid(convid);
    // Only a message that was stored counts (a redelivered one raises nothing), and the badge
    // is raised before the observers hear of it, so they read the new count.
    if (hasEnteredConversationId_ != convid) raiseBadge();
    notify_->postMsgReceiveNotify(fnd::Value(msg));
    return true;
}

void CDIM::messageDelivered(const ConvPtr&, const std::shared_ptr<backend::ImMessage>& message) {
    if (!message) return;
    // The status is written before the notice goes out, so an observer that reads the store finds
    // the message delivered.
    storage_->updateStatus(static_cast<int>(backend::MessageStatus::Delivered), message->messageId());
    notify_->postMsgDeliveredNotify(fnd::Value(message));
}

// Rooms in the local storage win; the user's own conversation list is read only when there are
// none, as on a new device.
void CDIM::findRecentRoomsWithBlock(RoomsBlock block) {
    auto rooms = storage_->getRooms();
    if (!rooms.empty()) {
        fillRooms(std::move(rooms), std::move(block));
        return;
    }
    fnd::Array convids;
    if (auto user = backend::BackendUser::currentUser(backendClient_)) convids = TQCustomUser(user).convArray();
    // One room per conversation, however often the list names it (first place kept).
    fnd::Array unique;
    // insert tells whether the value was new, so a, b, a becomes a, b. Entries that are not
    // strings are dropped here, which lets the rebuild call asString unchecked.
    std::set<std::string> seen;
    for (const auto& value : convids)
        if (value.isString() && seen.insert(value.asString()).second) unique.push_back(value);
    // The rebuild reports only from its answers, so with nothing to ask it would never call the
    // block.
    if (unique.empty()) {
        if (block) block({}, std::nullopt);
        return;
    }
    rebuildRoomsFromConvArray(unique, std::move(block));
}

void CDIM::rebuildRoomsFromConvArray(const fnd::Array& convids, RoomsBlock block) {
    struct Rebuild {
        size_t expected = 0;
        size_t answered = 0;
        std::vector<CDRoomPtr> rooms;
    };
    // All the callbacks share this one count, without a lock because they run on the main thread.
    auto state = std::make_shared<Rebuild>();
    state->expected = convids.size();
    std::weak_ptr<CDIM> weak = weak_from_this();
    for (const auto& value : convids) {
        fecthConvWithId(value.asString(), [weak, state, block](ConvPtr conv, fnd::MaybeError) {
            auto self = weak.lock();
            if (!self) return;
            if (conv) {
                auto room = std::make_shared<CDRoom>();
                room->convid = conv->conversationId();
                room->conv = conv;
                state->rooms.push_back(room);
                // Writes the row back to the storage, so the next look-up finds the room there and
                // needs no rebuild.
                self->storage_->insertRoomWithConvid(room->convid);
            }
            // Failed fetches count as well, or one missing conversation would hold back the whole
            // list. Of three ids with one failure, answered still reaches 3 and two rooms are
            // passed on.
            ++state->answered;
            if (canReloadFindRecentRoomsForMax(state->expected, state->answered))
                self->fillRooms(state->rooms, block);
        });
    }
}

// Works in two steps, conversations first and then users, because the partners' ids can only be
// read from the conversations.
void CDIM::fillRooms(std::vector<CDRoomPtr> rooms, RoomsBlock block) {
    std::set<std::string> convids;
    for (const auto& room : rooms) convids.insert(room->convid);
    std::weak_ptr<CDIM> weak = weak_from_this();
    cacheConvsWithIds(convids, [weak, rooms, block](std::vector<ConvPtr>, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            if (block) block({}, std::move(error));
            return;
        }
        std::vector<CDRoomPtr> result;
        std::set<std::string> partners;
        for (const auto& room : rooms) {
            // Read from the cache and not from the callback's list, which holds only what was
            // fetched just now.
            auto conv = self->lookupConvById(room->convid);
            if (!conv) continue;  // gone from the service: left out, its row stays
            room->conv = conv;
            result.push_back(room);
            if (ConversationCustom::type(*conv) == ConversationCustom::kTypeOneToOne) {
                // Only partners of one-to-one conversations are gathered, each id once; an empty
                // id is not looked up.
                std::string other = ConversationCustom::otherId(*conv, self->selfId_);
                if (!other.empty()) partners.insert(other);
            }
        }
        auto delegate = self->imConfig_->userDelegate();
        if (!delegate) {
            if (block) block(std::move(result), std::nullopt);
            return;
        }
        // The block waits for this, so that the partners' records can be at hand when the rooms
        // are shown.
        delegate->cacheUserByIds(partners, [result, block](bool, fnd::MaybeError userError) {
            if (!block) return;
            if (userError) block({}, std::move(userError));
            else block(result, std::nullopt);
        });
    });
}

std::string CDIM::getFilesPath() const { return CDAttachmentPaths::filesPath(); }

std::optional<std::string> CDIM::getPathByObjectId(const std::string& msgId) const {
    return CDAttachmentPaths::pathByObjectId(msgId);
}

std::string CDIM::tmpPath() const { return CDAttachmentPaths::tmpPath(); }

std::string CDIM::uuid() const { return CDUtils::uuid(); }
