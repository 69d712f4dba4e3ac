#pragma once

#include <memory>

#include "platform/backend/sdk/BackendUser.h"

// What every sign-in does once the user is signed in: the user's effects record (title,
// headwear, auto-reply voice) is read from the backend, so the own profile shows them at once;
// a user without one gets a new record, saved with the user.
struct TQSkillPropertyLoad {
    static void forSignedInUser(const std::shared_ptr<backend::BackendUser>& user);
};
