/*
 * Copies selected entries of an attribute dictionary into typed fields, with no link back to the
 * dictionary.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

// Conversation attributes as a record.
struct CDConvAttr {
    uint64_t type = 0;
    int64_t isSpecial = 0;
    std::string aId;
    std::string aImage;
    std::string aContent;

    CDConvAttr() = default;
    // The signed number is cast to unsigned, so a stored -1 would become the largest uint64_t.
    explicit CDConvAttr(const fnd::Dictionary& attributes)
        : type(static_cast<uint64_t>(attributes["type"].asInt())),
          isSpecial(attributes["special"].asBool() ? 1 : 0),
          aId(attributes["aId"].asString()),
          aImage(attributes["aImage"].asString()),
          aContent(attributes["aContent"].asString()) {}
};
