#include "app/service/chat/CDCache.h"

#include "app/service/chat/CDUserService.h"
#include "platform/foundation/Singletons.h"

struct CDCache::State {
    std::mutex mutex;
    std::unordered_map<std::string, UserPtr> users;
};

std::shared_ptr<CDCache::State> CDCache::state() { return fnd::Singletons::shared<State>(); }

void CDCache::registerUser(const UserPtr& user) {
    if (!user || user->objectId().empty()) return;
    auto s = state();
    std::lock_guard lock(s->mutex);
    s->users[user->objectId()] = user;
}

void CDCache::registerUsers(const std::vector<UserPtr>& users) {
    for (const auto& user : users) registerUser(user);
}

CDCache::UserPtr CDCache::lookupUser(const std::string& userId) {
    auto s = state();
    std::lock_guard lock(s->mutex);
    auto it = s->users.find(userId);
    return it == s->users.end() ? nullptr : it->second;
}

void CDCache::cacheUsersWithIds(const std::set<std::string>& userIds, BoolBlock callback) {
    std::vector<std::string> missing;
    for (const auto& id : userIds)
        if (!lookupUser(id)) missing.push_back(id);
    if (missing.empty()) {
        if (callback) callback(true, std::nullopt);
        return;
    }
    CDUserService::findUsersByIds(missing, [callback](std::vector<UserPtr> users, fnd::MaybeError error) {
        registerUsers(users);
        if (callback) callback(true, std::move(error));
    });
}
