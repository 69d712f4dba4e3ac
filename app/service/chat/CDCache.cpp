/*
 * Holds users and conversations in memory and fetches those that are absent. All operations are
 * static and share one State from the singleton registry. The bulk operations look up each id,
 * request the missing ones, register what arrives and then call back. Filling rooms chains two of
 * these: conversations first, since the partners' ids are read from them, then the partners as
 * users.
 */
#include "app/service/chat/CDCache.h"

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDUserService.h"
#include "app/service/chat/CDUtils.h"
#include "app/service/chat/ConversationCustom.h"
#include "platform/foundation/Singletons.h"

struct CDCache::State {
    std::mutex mutex;
    std::unordered_map<std::string, UserPtr> users;
    std::unordered_map<std::string, ConvPtr> convs;
    ConvPtr curConv;

    template <class Map>
    void put(Map& map, const std::string& key, typename Map::mapped_type value) {
        std::lock_guard lock(mutex);
        map[key] = std::move(value);
    }
    // Returns a shared pointer copied under the lock, so the caller's object stays alive even if
    // the entry is replaced afterwards. An unknown key gives null.
    template <class Map>
    typename Map::mapped_type find(const Map& map, const std::string& key) {
        std::lock_guard lock(mutex);
        auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }
};

std::shared_ptr<CDCache::State> CDCache::state() { return fnd::Singletons::shared<State>(); }

void CDCache::registerUser(const UserPtr& user) {
    if (!user || user->objectId().empty()) return;
    auto s = state();
    s->put(s->users, user->objectId(), user);
}

// The lock is taken per user, so a reader on another thread may see part of a batch.
void CDCache::registerUsers(const std::vector<UserPtr>& users) {
    for (const auto& user : users) registerUser(user);
}

CDCache::UserPtr CDCache::lookupUser(const std::string& userId) {
    auto s = state();
    return s->find(s->users, userId);
}

void CDCache::cacheUsersWithIds(const std::set<std::string>& userIds, BoolBlock callback) {
    std::vector<std::string> missing;
    for (const auto& id : userIds)
        if (!lookupUser(id)) missing.push_back(id);
    // With nothing to fetch the callback runs before this function returns, so callers must be
    // ready for that.
    if (missing.empty()) {
        if (callback) callback(true, std::nullopt);
        return;
    }
    CDUserService::findUsersByIds(missing, [callback](std::vector<UserPtr> users, fnd::MaybeError error) {
        registerUsers(users);
        if (callback) callback(true, std::move(error));
    });
}

void CDCache::registerConv(const ConvPtr& conv) {
    if (!conv) return;
    auto s = state();
    s->put(s->convs, conv->conversationId(), conv);
}

void CDCache::registerConvs(const std::vector<ConvPtr>& convs) {
    for (const auto& conv : convs) registerConv(conv);
}

CDCache::ConvPtr CDCache::lookupConvById(const std::string& convid) {
    auto s = state();
    return s->find(s->convs, convid);
}

// The callback receives just the newly fetched conversations. If two of three ids were cached it
// gets at most the third, so callers look the others up by id.
void CDCache::cacheConvsWithIds(const std::set<std::string>& convids, ConvsBlock callback) {
    std::set<std::string> missing;
    for (const auto& id : convids)
        if (!lookupConvById(id)) missing.insert(id);
    CDIM::sharedInstance()->fetchConvsWithConvids(missing, [callback](std::vector<ConvPtr> convs, fnd::MaybeError error) {
        if (error) {
            CDUtils::alertError(error);
            if (callback) callback({}, std::move(error));
            return;
        }
        registerConvs(convs);
        if (callback) callback(std::move(convs), std::nullopt);
    });
}

void CDCache::setCurConv(const ConvPtr& conv) {
    auto s = state();
    std::lock_guard lock(s->mutex);
    s->curConv = conv;
}

CDCache::ConvPtr CDCache::getCurConv() {
    auto s = state();
    std::lock_guard lock(s->mutex);
    return s->curConv;
}

void CDCache::refreshCurConv(BoolBlock callback) {
    auto current = getCurConv();
    if (!current) {
        if (callback) callback(false, fnd::Error(0, "CDCache", "current conv is nil"));
        return;
    }
    CDIM::sharedInstance()->fecthConvWithId(current->conversationId(), [callback](ConvPtr conv, fnd::MaybeError error) {
        if (error || !conv) {
            // When the fetch yields no conversation and no error, the callback gets false with an
            // empty error.
            if (callback) callback(false, std::move(error));
            return;
        }
        // Stored before the notification goes out, so listeners that call getCurConv() see the new
        // conversation.
        setCurConv(conv);
        CDIM::sharedInstance()->notify()->postConvNotify();
        if (callback) callback(true, std::nullopt);
    });
}

void CDCache::cacheAndFillRooms(const std::vector<CDRoomPtr>& rooms, BoolBlock callback) {
    std::set<std::string> convids;
    for (const auto& room : rooms)
        if (room) convids.insert(room->convid);
    cacheConvsWithIds(convids, [rooms, callback](std::vector<ConvPtr>, fnd::MaybeError error) {
        if (error) {
            if (callback) callback(false, std::move(error));
            return;
        }
        std::string selfId = CDIM::sharedInstance()->selfId();
        // A set, so a partner shared by several rooms is requested once.
        std::set<std::string> partners;
        for (const auto& room : rooms) {
            if (!room) continue;
            // Looked up in the cache because the fetch result lacks conversations that were cached
            // already. The room objects are shared with the caller, who sees the change directly.
            room->conv = lookupConvById(room->convid);
            if (room->conv && ConversationCustom::type(*room->conv) == ConversationCustom::kTypeOneToOne) {
                std::string other = ConversationCustom::otherId(*room->conv, selfId);
                if (!other.empty()) partners.insert(other);
            }
        }
        // The final answer comes from the user step, which reports true even when it passes an
        // error; the rooms are filled by then.
        cacheUsersWithIds(partners, callback);
    });
}
