// The activity queries of the access layer: feed pages, a channel's pages, a user's own
// activities and the re-read of one activity.
#include "app/service/TQNetworkAction.h"

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "platform/backend/sdk/BackendQuery.h"

namespace {

using CachePolicy = backend::BackendQuery::CachePolicy;

// Index 0 and anything below it give the first page; index 3 skips 3 * 5 = 15 activities.
int64_t skipFor(int64_t index) { return index >= 1 ? index * TQNetworkAction::kActivityPageSize : 0; }

// Every activity query asks for live activities only.
backend::BackendQuery activityQuery(const std::shared_ptr<backend::Client>& client) {
    auto query = backend::BackendQuery::forSubclass<TQActivity>(client);
    query.whereKeyEqualTo("isDel", fnd::Value(0));
    return query;
}

// Sets only limit, skip and cache policy, so the caller must already have chosen conditions and
// order. Pages are cut by count: a post added between two reads of a newest-first list pushes the
// last activity of one page onto the next.
void page(backend::BackendQuery& query, int64_t index) {
    query.setLimit(TQNetworkAction::kActivityPageSize);
    query.setSkip(skipFor(index));
    query.setCachePolicy(CachePolicy::NetworkElseCache);
}

void includeAll(backend::BackendQuery& query, std::initializer_list<const char*> keys) {
    for (const char* key : keys) query.includeKey(key);
}

// The list callback of a find: the activities, or nothing and the error.
backend::ArrayCallback listCallback(TQNetworkAction::ActivityListBlock block) {
    // The error is tested before the objects are looked at. A find that ends without an error
    // hands over an engaged list even when it has no entries, which lets a screen tell "no posts"
    // from a failure.
    return [block = std::move(block)](backend::ObjectList objects, fnd::MaybeError error) {
        if (!block) return;
        if (error) {
            block(std::nullopt, error);
            return;
        }
        block(backend::castAll<TQActivity>(objects), std::nullopt);
    };
}

}  // namespace

void TQNetworkAction::fetchActivityFromIndex(int64_t index, int64_t gender, int64_t special,
                                             const std::optional<std::string>& location, ActivityListBlock block) {
    auto query = activityQuery(client_);
    // The conditions add up. Gender 1 with special 2 and no location narrows by "isDel" and
    // "creatorGender" alone.
    if (gender != tq::kFilterAll) query.whereKeyEqualTo("creatorGender", fnd::Value(gender));
    if (special != tq::kFilterAll) query.whereKeyEqualTo("isSpecial", fnd::Value(special));
    // Compares with the place copied into the activity when it was posted, so a creator who moves
    // later does not take older posts along.
    if (location) query.whereKeyEqualTo("creatorLocation", fnd::Value(*location));
    query.orderByDescending("createdAt");
    includeAll(query, {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser", "channel"});
    page(query, index);
    query.findObjectsInBackground(listCallback(std::move(block)));
}

void TQNetworkAction::fetchActivityFromIndex(int64_t index, ActivityListBlock block) {
    auto query = activityQuery(client_);
    query.orderByDescending("createdAt");
    includeAll(query, {"activityPhoto", "likes", "creator", "channel", "comments"});
    page(query, index);
    query.findObjectsInBackground(listCallback(std::move(block)));
}

void TQNetworkAction::fetchActivityFromChannel(const std::shared_ptr<TQChannel>& channel, int64_t fromIndex,
                                               int64_t category, ActivityListBlock block) {
    auto query = activityQuery(client_);
    // A null channel still sets the condition, with an empty value, instead of leaving it out.
    query.whereKeyEqualTo("channel", channel ? fnd::Value(channel) : fnd::Value());
    // "hotNum" goes up by one for each like and each comment, and down again when a like is taken
    // back: 3 likes and 2 comments rank as 5.
    if (category == 1) {
        query.orderByDescending("hotNum");
    } else if (category == 0) {
        query.orderByDescending("createdAt");
    }
    includeAll(query, {"channel", "likes", "creator", "comments"});
    page(query, fromIndex);
    query.findObjectsInBackground(listCallback(std::move(block)));
}

void TQNetworkAction::fetchUserActivitysFromUser(const std::shared_ptr<backend::BackendUser>& user,
                                                 ActivityListBlock block) {
    fetchUserActivities(user, std::nullopt, std::move(block));
}

void TQNetworkAction::fetchUserActivitysFromUser(const std::shared_ptr<backend::BackendUser>& user, bool special,
                                                 ActivityListBlock block) {
    fetchUserActivities(user, special ? tq::kSpecialShapeshifted : tq::kSpecialNormal, std::move(block));
}

void TQNetworkAction::fetchUserActivities(const std::shared_ptr<backend::BackendUser>& user,
                                          std::optional<int64_t> special, ActivityListBlock block) {
    // Reads the user record, not the activity class, because the user's own list is the
    // "activityArray" stored there. The live-only condition of the other queries therefore cannot
    // be set here, and the loop below has to drop deleted entries itself.
    auto query = backend::BackendQuery::userQuery(client_);
    query.includeKey("activityArray");
    if (!special) query.includeKey("activityArray.creator");
    query.setCachePolicy(CachePolicy::NetworkElseCache);
    std::string userId = user ? user->objectId() : std::string();
    query.getObjectInBackgroundWithId(userId, [special, block = std::move(block)](backend::BackendObjectPtr found,
                                                                                  fnd::MaybeError error) {
        if (!block) return;
        auto fetched = std::dynamic_pointer_cast<backend::BackendUser>(found);
        if (error || !fetched) {
            block(std::nullopt, error);
            return;
        }
        // Filtered here on the device: the list is stored on the user, oldest first.
        ActivityList activities;
        for (const auto& value : TQCustomUser(fetched).activityArray()) {
            // Entries that do not read as an activity are skipped. With the normal appearance
            // asked for, a list of a live normal, a deleted normal and a live shapeshifted
            // activity comes back as the first one only.
            auto activity = value.as<TQActivity>();
            if (!activity || activity->isDel() != 0) continue;
            if (special && activity->isSpecial() != *special) continue;
            activities.push_back(std::move(activity));
        }
        block(std::move(activities), std::nullopt);
    });
}

void TQNetworkAction::refreshActivityById(const std::string& activityId, ActivityBlock block) {
    auto query = activityQuery(client_);
    // The id is a condition on the live-only query, not a direct read by id, so an activity marked
    // deleted is not found.
    query.whereKeyEqualTo("objectId", fnd::Value(activityId));
    includeAll(query, {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser", "channel"});
    query.getFirstObjectInBackground([block = std::move(block)](backend::BackendObjectPtr found, fnd::MaybeError error) {
        if (!block) return;
        block(std::dynamic_pointer_cast<TQActivity>(found), error);
    });
}
