#pragma once

#include <cstddef>
#include <string_view>

#include "platform/backend/protocol/Message.h"

namespace backend::limits {

// Nesting a request may have. Deeper input is refused before anything walks it recursively
// (parsing, copying, writing out).
inline constexpr int kMaxRequestDepth = 64;
// Keys in one object of a request (records have a few dozen fields).
inline constexpr size_t kMaxObjectKeys = 1000;
// Values (scalars, arrays and objects) in one request. Each costs tens of bytes once parsed
// however short its text, so this bounds what a request of many tiny values holds in memory.
inline constexpr size_t kMaxRequestValues = 200000;
// Nesting of an answer: a stored record (at most a request's depth) inside the answer's levels.
inline constexpr int kMaxAnswerDepth = 2 * kMaxRequestDepth;

// The depth of a value, counted without recursion; stops counting past `maxDepth`.
bool withinDepth(const Json& root, int maxDepth = kMaxRequestDepth);
// The same on JSON text, before it is parsed (brackets inside strings do not count).
bool textWithinDepth(std::string_view text, int maxDepth = kMaxRequestDepth);

}  // namespace backend::limits
