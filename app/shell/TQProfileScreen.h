#pragma once

#include <memory>
#include <string>

#include "platform/backend/sdk/BackendUser.h"
#include "platform/ui/controller/ViewController.h"

// What openers need of a user's profile (scene "TQProfileRootViewController", the initial scene
// of storyboard "TQProfile"): whose profile, in which appearance, and whether it is the
// signed-in user's own. Set before the screen's view loads.
class TQProfileScreen {
public:
    static constexpr const char* kStoryboard = "TQProfile";
    static constexpr const char* kClassName = "TQProfileRootViewController";

    virtual ~TQProfileScreen() = default;
    virtual void setIsSelf(bool isSelf) = 0;
    virtual void setProfileUser(std::shared_ptr<backend::BackendUser> user) = 0;
    virtual void setIsProfileSpecial(bool special) = 0;

    // Another user's profile in the given appearance (NO normal, YES shapeshifted), ready to be
    // presented modally; nothing without a user or without the storyboard.
    static std::shared_ptr<ui::ViewController> profileOfUser(std::shared_ptr<backend::BackendUser> user, bool special);
    // The same for a user known by id: the record is read first (blocking) with its effects
    // and activity list; nothing when it cannot be read.
    static std::shared_ptr<ui::ViewController> profileOfUserId(const std::string& userId, bool special);
};
