#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Error.h"

// The chat's class-level caches: users by object id and conversations by id, plus the
// conversation of the chat screen loaded last. Entries are replaced, never removed. Read on
// background queues and written on the main thread, so every access takes the lock; callbacks
// run outside it.
class CDCache {
public:
    using UserPtr = std::shared_ptr<backend::BackendUser>;
    using BoolBlock = std::function<void(bool succeeded, fnd::MaybeError error)>;

    static void registerUser(const UserPtr& user);
    static void registerUsers(const std::vector<UserPtr>& users);
    static UserPtr lookupUser(const std::string& userId);
    // Fetches the ids not cached yet; answers YES with the fetch's error (callers read the error).
    static void cacheUsersWithIds(const std::set<std::string>& userIds, BoolBlock callback);

    // The state behind the class operations (one per process, in the singleton registry).
    struct State;

private:
    static std::shared_ptr<State> state();
};
