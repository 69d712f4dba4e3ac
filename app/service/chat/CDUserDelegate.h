#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/service/chat/CDUserModel.h"
#include "platform/foundation/Error.h"

// The chat's source of users.
class CDUserDelegate {
public:
    using BoolBlock = std::function<void(bool succeeded, fnd::MaybeError error)>;
    virtual ~CDUserDelegate() = default;
    // Blocking; always answers a record (with only the id when the user cannot be had).
    virtual std::shared_ptr<CDUserModel> getUserById(const std::string& userId) = 0;
    // Makes sure those users are cached.
    virtual void cacheUserByIds(const std::set<std::string>& userIds, BoolBlock block) = 0;
};
