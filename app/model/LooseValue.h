#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// Reading values that arrive from outside (online parameters, push payloads, archives), where
// a number may travel as a number or as decimal text and a missing text is not an empty one.
namespace tq {

// Numbers as they are; text by its leading digits; unreadable or out-of-range text reads 0.
inline int64_t integerOf(const fnd::Value& value) {
    if (value.isString()) {
        try {
            return std::stoll(value.asString());
        } catch (...) {
            return 0;
        }
    }
    return value.asInt();
}

// The text, or nothing when the value is not text.
inline std::optional<std::string> stringOf(const fnd::Value& value) {
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

}  // namespace tq
