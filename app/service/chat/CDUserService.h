#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdk/BackendUser.h"

// Batch fetch of users with their skill properties.
class CDUserService {
public:
    using UsersBlock =
        std::function<void(std::vector<std::shared_ptr<backend::BackendUser>> users, fnd::MaybeError error)>;
    // An empty list answers at once with nothing; otherwise one background query, answered on
    // the main queue.
    static void findUsersByIds(const std::vector<std::string>& userIds, UsersBlock callback);
};
