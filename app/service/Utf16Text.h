#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace tq {

// UTF-16 bytes (byte-order mark honoured; big-endian without one) as UTF-8 text.
// Nothing when the bytes are not whole UTF-16 units or hold a broken surrogate pair.
std::optional<std::string> decodeUtf16(const fnd::Data& bytes);

// Every piece between separators, empty pieces included, in order.
std::vector<std::string> splitText(const std::string& text, const std::string& separator);

}  // namespace tq
