/*
 * Answers the chat's user look-ups from CDCache first and from the backend when the cache has
 * nothing. A record fetched here is registered in the cache, so the next look-up of that id needs
 * no query.
 */
#include "app/service/chat/CDIMService.h"

#include "app/service/chat/CDCache.h"
#include "app/service/chat/CDIM.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/foundation/Singletons.h"

std::shared_ptr<CDIMService> CDIMService::shareInstance() { return fnd::Singletons::shared<CDIMService>(); }

std::shared_ptr<CDIM> CDIMService::im() const { return CDIM::sharedInstance(); }

std::shared_ptr<CDUserModel> CDIMService::getUserById(const std::string& userId) { return chatUserById(userId); }

std::shared_ptr<CDUser> CDIMService::chatUserById(const std::string& userId) {
    auto user = CDCache::lookupUser(userId);
    if (!user) {
        auto query = backend::BackendQuery::userQuery();
        query.setCachePolicy(backend::BackendQuery::CachePolicy::NetworkElseCache);
        query.whereKeyEqualTo("objectId", userId);
        query.includeKey("skillProperty");
        auto found = query.getFirstObject();
        // A failed query or a record of another kind leaves user null, and is not cached, so the
        // next call asks again.
        user = std::dynamic_pointer_cast<backend::BackendUser>(found.value);
        if (user) CDCache::registerUser(user);
    }
    // The id is passed beside the record, which may be null here.
    return CDUser::fromUser(userId, user);
}

void CDIMService::cacheUserByIds(const std::set<std::string>& userIds, BoolBlock block) {
    CDCache::cacheUsersWithIds(userIds, std::move(block));
}
