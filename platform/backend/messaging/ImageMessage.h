#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"

namespace backend {

// A picture; the file is uploaded when the message is sent, which fills "_qzfile".
class ImageMessage : public TypedMessage {
public:
    ImageMessage() : TypedMessage(MediaType::Image) {}
    std::string className() const override { return "ImageMessage"; }

    static std::shared_ptr<ImageMessage> messageWithText(const std::string& text, const std::string& filePath,
                                                         const fnd::Dictionary& attributes = {});

    int64_t width() const;
    int64_t height() const;
    int64_t size() const;
    std::string format() const;
};

}  // namespace backend
