#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"

namespace backend {

// A voice recording or clip; the file is uploaded when the message is sent.
class AudioMessage : public TypedMessage {
public:
    AudioMessage() : TypedMessage(MediaType::Audio) {}
    std::string className() const override { return "AudioMessage"; }

    static std::shared_ptr<AudioMessage> messageWithText(const std::string& text, const std::string& filePath,
                                                         const fnd::Dictionary& attributes = {});

    int64_t size() const;
    std::string format() const;
};

}  // namespace backend
