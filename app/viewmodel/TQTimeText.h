#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace tq {

// The relative time of a record's creation ("3分钟前"); "刚刚" for a record not stored yet.
std::string timeAgoText(const std::optional<fnd::Date>& createdAt);

// The object id of the signed-in user; empty when nobody is signed in.
std::string currentUserId();

}  // namespace tq
