/*
 * Fetches users by id in consecutive batches. findUsersByIds drops repeated ids and starts
 * fetchBatch, which queries one slice and calls itself from the completion handler for the next,
 * so batches run one after another and the found users travel along by move.
 */
#include "app/service/chat/CDUserService.h"

#include <algorithm>
#include <unordered_set>

#include "platform/backend/sdk/BackendQuery.h"

namespace {

using Users = std::vector<std::shared_ptr<backend::BackendUser>>;

// One query of at most the service's maximum a time, until every id was asked for; an error
// ends the walk with the users found so far.
void fetchBatch(std::shared_ptr<const std::vector<std::string>> ids, size_t from, Users found,
                CDUserService::UsersBlock callback) {
    // The slice is [from, to). With 2500 ids the calls cover 0-1000, 1000-2000 and 2000-2500, and
    // the last one ends the walk because to reaches the size.
    size_t to = std::min(ids->size(), from + static_cast<size_t>(CDUserService::kBatchSize));
    fnd::Array batch;
    for (size_t i = from; i < to; ++i) batch.emplace_back((*ids)[i]);
    auto query = backend::BackendQuery::userQuery();
    query.setCachePolicy(backend::BackendQuery::CachePolicy::NetworkElseCache);
    query.whereKeyContainedIn("objectId", batch);
    query.includeKey("skillProperty");
    query.setLimit(CDUserService::kBatchSize);
    query.findObjectsInBackground(
        [ids, to, found = std::move(found), callback](backend::ObjectList objects, fnd::MaybeError error) mutable {
            auto users = backend::castAll<backend::BackendUser>(objects);
            found.insert(found.end(), users.begin(), users.end());
            // Users of this batch were added above, so a failing batch still hands over whatever
            // it returned.
            if (error || to >= ids->size()) {
                if (callback) callback(std::move(found), std::move(error));
                return;
            }
            fetchBatch(ids, to, std::move(found), std::move(callback));
        });
}

}  // namespace

// Keeps the first occurrence of each id in the order given, so duplicates take no room in a batch.
void CDUserService::findUsersByIds(const std::vector<std::string>& userIds, UsersBlock callback) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const auto& id : userIds)
        if (seen.insert(id).second) ids.push_back(id);
    if (ids.empty()) {
        if (callback) callback({}, std::nullopt);
        return;
    }
    fetchBatch(std::make_shared<const std::vector<std::string>>(std::move(ids)), 0, {}, std::move(callback));
}
