#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImMessage.h"
#include "platform/backend/messaging/TypedMessage.h"
#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Value.h"

namespace backend {

class ImClient;

// A conversation of the messaging service as one client sees it. The client keeps one object
// per conversation id, so every answer and event about it updates the same object.
class ImConversation : public fnd::Object {
public:
    using MessagesCallback = std::function<void(std::vector<std::shared_ptr<ImMessage>> messages, fnd::MaybeError error)>;

    // Sending option: ask the receiver's client for a delivery receipt.
    static constexpr int kMessageSendOptionRequestReceipt = 2;

    ImConversation(std::string conversationId, std::weak_ptr<ImClient> client);
    std::string className() const override { return "ImConversation"; }

    const std::string& conversationId() const { return conversationId_; }
    const std::optional<std::string>& name() const { return name_; }
    const std::vector<std::string>& members() const { return members_; }
    const fnd::Dictionary& attributes() const { return attributes_; }
    const std::string& creator() const { return creator_; }
    fnd::Date createdAt() const { return createdAt_; }
    fnd::Date updatedAt() const { return updatedAt_; }
    std::shared_ptr<ImClient> imClient() const { return client_.lock(); }

    // Reads the conversation again; its fields change in place.
    void fetchWithCallback(BoolCallback callback);
    // {"name"?: string, "attr"?: dictionary}; "attr" replaces the whole attribute dictionary.
    void update(const fnd::Dictionary& changes, BoolCallback callback);
    // Image and audio messages with a local file upload it first and fill "_qzfile". On
    // success the message has the service's id and send time and status 2; else status 4.
    void sendMessage(const std::shared_ptr<TypedMessage>& message, int options, BoolCallback callback);
    // Up to `limit` messages before the message id and its timestamp (ms), oldest first.
    void queryMessagesBeforeId(const std::string& messageId, int64_t timestamp, int limit, MessagesCallback callback);

    // Takes the service's wire form (the client calls this).
    void applyJson(const Json& json);

private:
    std::string conversationId_;
    std::weak_ptr<ImClient> client_;
    std::optional<std::string> name_;
    std::vector<std::string> members_;
    fnd::Dictionary attributes_;
    std::string creator_;
    fnd::Date createdAt_;
    fnd::Date updatedAt_;
};

using ImConversationPtr = std::shared_ptr<ImConversation>;

}  // namespace backend
