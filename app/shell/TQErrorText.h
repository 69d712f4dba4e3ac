#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace tq {

// What a screen says for a failed backend call: a short Chinese text for each of the
// service's codes a screen can meet, the network's failures as one text, and a generic text
// for anything else. The service's own description (English) never reaches the screens.
std::string errorText(const fnd::Error& error);

// Said for a code this table does not know.
inline constexpr const char* kGenericErrorText = "操作失败，请稍后再试";
inline constexpr const char* kNetworkErrorText = "网络连接失败，请稍后再试";

}  // namespace tq
