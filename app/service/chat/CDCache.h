#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/service/chat/CDRoom.h"
#include "platform/backend/messaging/ImConversation.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Error.h"

// The chat's class-level caches: users by object id and conversations by id, plus the
// conversation of the chat screen loaded last. Entries are replaced, never removed. Read on
// background queues and written on the main thread, so every access takes the lock; callbacks
// run outside it.
class CDCache {
public:
    using UserPtr = std::shared_ptr<backend::BackendUser>;
    using ConvPtr = backend::ImConversationPtr;
    using BoolBlock = std::function<void(bool succeeded, fnd::MaybeError error)>;
    using ConvsBlock = std::function<void(std::vector<ConvPtr> conversations, fnd::MaybeError error)>;

    static void registerUser(const UserPtr& user);
    static void registerUsers(const std::vector<UserPtr>& users);
    static UserPtr lookupUser(const std::string& userId);
    // Fetches the ids not cached yet; answers YES with the fetch's error (callers read the error).
    static void cacheUsersWithIds(const std::set<std::string>& userIds, BoolBlock callback);

    static void registerConv(const ConvPtr& conv);
    static void registerConvs(const std::vector<ConvPtr>& convs);
    static ConvPtr lookupConvById(const std::string& convid);
    // Fetches the ids not cached yet through the chat service. An error is shown as an alert
    // and then handed to the callback with no conversations, so the caller never waits.
    static void cacheConvsWithIds(const std::set<std::string>& convids, ConvsBlock callback);

    static void setCurConv(const ConvPtr& conv);
    static ConvPtr getCurConv();
    // Fetches the current conversation again and announces it.
    static void refreshCurConv(BoolBlock callback);
    // Fills the rooms' conversations from the cache (fetching the missing ones) and caches the
    // partners of the one-to-one ones. A room whose conversation cannot be had keeps none.
    static void cacheAndFillRooms(const std::vector<CDRoomPtr>& rooms, BoolBlock callback);

    // The state behind the class operations (one per process, in the singleton registry).
    struct State;

private:
    static std::shared_ptr<State> state();
};
