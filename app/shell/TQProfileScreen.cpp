/*
 * Both ways in end in the same set-up: a lookup by id reads the record and passes it on, so a
 * missing user or scene gives null either way.
 */
#include "app/shell/TQProfileScreen.h"

#include "app/shell/StoryBoardUtilities.h"
#include "platform/backend/sdk/BackendQuery.h"

std::shared_ptr<ui::ViewController> TQProfileScreen::profileOfUser(std::shared_ptr<backend::BackendUser> user,
                                                                    bool special) {
    if (!user) return nullptr;
    auto controller = StoryBoardUtilities::viewControllerForStoryboardName(kStoryboard, kClassName);
    auto screen = std::dynamic_pointer_cast<TQProfileScreen>(controller);
    // The scene's controller must also implement TQProfileScreen; one of another class ends in
    // null.
    if (!screen) return nullptr;
    screen->setIsSelf(false);
    screen->setProfileUser(std::move(user));
    screen->setIsProfileSpecial(special);
    // The same object as `screen`, so the values set above travel with it.
    return controller;
}

std::shared_ptr<ui::ViewController> TQProfileScreen::profileOfUserId(const std::string& userId, bool special) {
    if (userId.empty()) return nullptr;
    auto query = backend::BackendQuery::userQuery();
    query.includeKey("skillProperty");
    query.includeKey("activityArray");
    auto found = query.getObjectWithId(userId);
    return profileOfUser(std::dynamic_pointer_cast<backend::BackendUser>(found.value), special);
}
