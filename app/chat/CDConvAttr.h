#pragma once

#include <cstdint>
#include <string>

#include "app/chat/TQChatAttributes.h"
#include "platform/foundation/Value.h"

// Conversation attributes as a record. Whether the chat was made shapeshifted is read by the
// one appearance rule every screen uses, so a malformed "special" never reads as normal here.
struct CDConvAttr {
    uint64_t type = 0;
    int64_t isSpecial = 0;
    std::string aId;
    std::string aImage;
    std::string aContent;

    CDConvAttr() = default;
    explicit CDConvAttr(const fnd::Dictionary& attributes)
        : type(static_cast<uint64_t>(TQChatAttributes::integerValue(attributes, TQChatAttributes::kType))),
          isSpecial(TQChatAttributes::isMadeShapeshifted(attributes) ? 1 : 0),
          aId(TQChatAttributes::stringValue(attributes, TQChatAttributes::kActivityId).value_or("")),
          aImage(TQChatAttributes::stringValue(attributes, TQChatAttributes::kActivityImage).value_or("")),
          aContent(TQChatAttributes::stringValue(attributes, TQChatAttributes::kActivityContent).value_or("")) {}
};
