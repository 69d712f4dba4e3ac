#pragma once

#include <string_view>

#include "platform/backend/protocol/Message.h"

namespace backend::limits {

// Nesting a request may have. Deeper input is refused before anything walks it recursively
// (parsing, copying, writing out).
inline constexpr int kMaxRequestDepth = 64;

// The depth of a value, counted without recursion; stops counting past `maxDepth`.
bool withinDepth(const Json& root, int maxDepth = kMaxRequestDepth);
// The same on JSON text, before it is parsed (brackets inside strings do not count).
bool textWithinDepth(std::string_view text, int maxDepth = kMaxRequestDepth);

}  // namespace backend::limits
