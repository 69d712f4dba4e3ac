#pragma once

#include <cstddef>
#include <string>

namespace tq::entry {

// A login password the user sets (phone binding, password reset) has at least this many
// characters; the form says so before anything is sent.
constexpr size_t kMinimumPasswordLength = 6;
inline constexpr const char* kPasswordTooShortText = "密码至少6位";

// Counted in characters, not bytes: six Chinese characters are six.
bool isLongEnoughPassword(const std::string& password);

}  // namespace tq::entry
