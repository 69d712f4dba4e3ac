#include "app/service/chat/CDUserService.h"

#include "platform/backend/sdk/BackendQuery.h"

void CDUserService::findUsersByIds(const std::vector<std::string>& userIds, UsersBlock callback) {
    if (userIds.empty()) {
        if (callback) callback({}, std::nullopt);
        return;
    }
    fnd::Array ids;
    for (const auto& id : userIds) ids.emplace_back(id);
    auto query = backend::BackendQuery::userQuery();
    query.setCachePolicy(backend::BackendQuery::CachePolicy::NetworkElseCache);
    query.whereKeyContainedIn("objectId", ids);
    query.includeKey("skillProperty");
    query.findObjectsInBackground([callback](backend::ObjectList objects, fnd::MaybeError error) {
        if (callback) callback(backend::castAll<backend::BackendUser>(objects), std::move(error));
    });
}
