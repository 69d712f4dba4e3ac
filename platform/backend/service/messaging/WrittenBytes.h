#pragma once

#include <cstddef>

#include "platform/backend/protocol/Message.h"

namespace backend {

// The exact length of `value`'s text as the answer writes it (Json::dump without indent,
// invalid UTF-8 replaced), escapes included, counted without making the text: a string of
// control bytes takes six times its size on the wire.
size_t writtenBytes(const Json& value);

}  // namespace backend
