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
    // The most users the service answers in one query.
    static constexpr int64_t kBatchSize = 1000;
    // An empty list answers at once with nothing; otherwise background queries of up to
    // kBatchSize ids each until all were asked for, answered on the main queue. An error
    // comes with the users found before it.
    static void findUsersByIds(const std::vector<std::string>& userIds, UsersBlock callback);
};
