/*
 * Gives view models a record's age as text and the signed-in user's id, with a fallback for a
 * missing date or user.
 */
#include "app/viewmodel/TQTimeText.h"

#include "platform/backend/sdk/BackendUser.h"
#include "platform/kinds/time/TimeAgo.h"

namespace tq {

std::string timeAgoText(const std::optional<fnd::Date>& createdAt) {
    if (!createdAt) return "刚刚";
    return kinds::TimeAgo::timeAgo(createdAt->seconds);
}

std::string currentUserId() {
    auto user = backend::BackendUser::currentUser();
    return user ? user->objectId() : std::string();
}

}  // namespace tq
