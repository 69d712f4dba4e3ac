/*
 * Starts a lookup of the recent rooms and, once they arrive without an error, drops the rooms
 * whose partner goes by the given name, first from the signed-in user's conversation list, then
 * from the chat store. The name is reported under the blacklist type in the same call, and that
 * report's text is the return value, so the text does not depend on how the lookup ends.
 */
#include "app/profile/TQProfileBlacklist.h"

#include <memory>

#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDStorage.h"
#include "app/service/chat/ConversationCustom.h"
#include "platform/backend/sdk/BackendUser.h"

namespace {

constexpr int64_t kBlacklistType = 3;

// Answers an empty string when the partner can't be named, and removeRoomsOf refuses an empty
// name, so such a room never matches.
std::string partnerName(const CDRoom& room, bool isShapeshiftName, const std::string& selfId) {
    if (!room.conv) return {};
    if (isShapeshiftName) {
        const auto& name = room.conv->attributes()[TQProfileBlacklist::kPartnerNameAttribute];
        return name.isString() ? name.asString() : std::string();
    }
    const std::string other = ConversationCustom::otherId(*room.conv, selfId);
    auto users = CDIMConfig::config()->userDelegate();
    if (other.empty() || !users) return {};
    auto user = users->getUserById(other);
    return user ? user->nickname() : std::string();
}

void removeRoomsOf(const std::vector<CDRoomPtr>& rooms, const std::string& name, bool isShapeshiftName) {
    auto me = backend::BackendUser::currentUser();
    if (!me || name.empty()) return;
    auto storage = CDIM::sharedInstance()->storage();
    for (const auto& room : rooms) {
        if (!room || partnerName(*room, isShapeshiftName, me->objectId()) != name) continue;
        TQCustomUser user(me);
        fnd::Array kept;
        bool removed = false;
        // Rebuilds the list without the room's id: "a", "b", "c" with room "b" leaves "a", "c".
        // Repeats of the id go too; entries that aren't strings stay.
        for (const auto& id : user.convArray()) {
            if (id.isString() && id.asString() == room->convid)
                removed = true;
            else
                kept.push_back(id);
        }
        if (removed) {
            user.setConvArray(std::move(kept));
            me->saveInBackground();
        }
        if (storage) storage->deleteRoomByConvid(room->convid);
    }
}

}  // namespace

std::string TQProfileBlacklist::blacklist(const std::string& name, bool isShapeshiftName, std::function<void()> done) {
    CDIM::sharedInstance()->findRecentRoomsWithBlock(
        [name, isShapeshiftName, done = std::move(done)](std::vector<CDRoomPtr> rooms, fnd::MaybeError error) {
            if (!error) removeRoomsOf(rooms, name, isShapeshiftName);
            if (done) done();
        });
    return TQShareFunction::reportActionWithValue(name, kBlacklistType);
}
