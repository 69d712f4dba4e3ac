#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Object.h"

namespace backend {

enum class MessageStatus : int { None = 0, Sending = 1, Sent = 2, Delivered = 3, Failed = 4 };

// A message as the messaging service carries it: the envelope and the content text.
// Content that is not a typed message arrives as a plain ImMessage.
class ImMessage : public fnd::Object {
public:
    std::string className() const override { return "ImMessage"; }

    const std::string& messageId() const { return messageId_; }
    void setMessageId(std::string v) { messageId_ = std::move(v); }
    const std::string& conversationId() const { return conversationId_; }
    void setConversationId(std::string v) { conversationId_ = std::move(v); }
    // The sender's client id.
    const std::string& clientId() const { return clientId_; }
    void setClientId(std::string v) { clientId_ = std::move(v); }
    // The content text as it travels between peers.
    const std::string& content() const { return content_; }
    void setContent(std::string v) { content_ = std::move(v); }
    // Milliseconds since 1970; 0 until known.
    int64_t sendTimestamp() const { return sendTimestamp_; }
    void setSendTimestamp(int64_t v) { sendTimestamp_ = v; }
    int64_t deliveredTimestamp() const { return deliveredTimestamp_; }
    void setDeliveredTimestamp(int64_t v) { deliveredTimestamp_ = v; }
    MessageStatus status() const { return status_; }
    void setStatus(MessageStatus v) { status_ = v; }

private:
    std::string messageId_;
    std::string conversationId_;
    std::string clientId_;
    std::string content_;
    int64_t sendTimestamp_ = 0;
    int64_t deliveredTimestamp_ = 0;
    MessageStatus status_ = MessageStatus::None;
};

}  // namespace backend
