/*
 * Makes a text message from its text and attributes; whichever is empty is omitted from the
 * encoded content.
 */
#include "platform/backend/messaging/TextMessage.h"

namespace backend {

std::shared_ptr<TextMessage> TextMessage::messageWithText(const std::string& text, const fnd::Dictionary& attributes) {
    auto message = std::make_shared<TextMessage>();
    message->setText(text);
    message->setAttributes(attributes);
    return message;
}

}  // namespace backend
