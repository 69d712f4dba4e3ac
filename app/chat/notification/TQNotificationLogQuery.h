#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/sdk/BackendQuery.h"

// The query for one page of the push log rows addressed to a user: newest first, with the
// object id breaking ties so pages never overlap or skip rows sent in the same instant.
class TQNotificationLogQuery {
public:
    static constexpr const char* kClassName = "_Notification";

    // The pattern matching the user's id where a push condition names it
    // ("objectId":"<id>" in the stored condition), every other character taken literally,
    // so no id can be shaped to match someone else's rows.
    static std::string wherePattern(const std::string& userId);
    // `userId` taken literally, for an RE2 pattern.
    static std::string quoteMeta(const std::string& text);

    static backend::BackendQuery page(const std::string& userId, int64_t skip, int64_t limit,
                                      std::shared_ptr<backend::Client> client = nullptr);
};
