/*
 * The text kind of typed message: it adds no state, only fixing the media type and class name over
 * TypedMessage's fields.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"

namespace backend {

class TextMessage : public TypedMessage {
public:
    TextMessage() : TypedMessage(MediaType::Text) {}
    std::string className() const override { return "TextMessage"; }

    static std::shared_ptr<TextMessage> messageWithText(const std::string& text, const fnd::Dictionary& attributes = {});
};

}  // namespace backend
