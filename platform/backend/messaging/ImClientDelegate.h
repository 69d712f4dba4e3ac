#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImMessage.h"
#include "platform/backend/messaging/TypedMessage.h"

namespace backend {

class ImClient;
class ImConversation;
using ImConversationPtr = std::shared_ptr<ImConversation>;

// What a messaging client tells its delegate, always on the main queue. Every call has a
// default that does nothing.
class ImClientDelegate {
public:
    virtual ~ImClientDelegate() = default;

    virtual void didReceiveTypedMessage(const ImConversationPtr& conversation, const TypedMessagePtr& message) {
        (void)conversation, (void)message;
    }
    // A message that is not a typed message.
    virtual void didReceiveCommonMessage(const ImConversationPtr& conversation, const std::shared_ptr<ImMessage>& message) {
        (void)conversation, (void)message;
    }
    // Asked right after a message was handed over: whether the delegate keeps it (stored for
    // good, or left aside on purpose). The client acknowledges it to the service only then; a
    // message not kept comes again later. By default every message is kept.
    virtual bool keepsMessage(const ImConversationPtr& conversation, const std::shared_ptr<ImMessage>& message) {
        (void)conversation, (void)message;
        return true;
    }
    // The receiver took a message sent with a receipt request; it carries the delivery time.
    virtual void messageDelivered(const ImConversationPtr& conversation, const std::shared_ptr<ImMessage>& message) {
        (void)conversation, (void)message;
    }
    virtual void imClientPaused(ImClient& client) { (void)client; }
    virtual void imClientResuming(ImClient& client) { (void)client; }
    virtual void imClientResumed(ImClient& client) { (void)client; }
    virtual void membersAdded(const ImConversationPtr& conversation, const std::vector<std::string>& clientIds,
                              const std::string& byClientId) {
        (void)conversation, (void)clientIds, (void)byClientId;
    }
    virtual void membersRemoved(const ImConversationPtr& conversation, const std::vector<std::string>& clientIds,
                                const std::string& byClientId) {
        (void)conversation, (void)clientIds, (void)byClientId;
    }
    virtual void invitedByClientId(const ImConversationPtr& conversation, const std::string& clientId) {
        (void)conversation, (void)clientId;
    }
    virtual void kickedByClientId(const ImConversationPtr& conversation, const std::string& clientId) {
        (void)conversation, (void)clientId;
    }
};

}  // namespace backend
