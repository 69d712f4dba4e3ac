#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/service/Handler.h"
#include "platform/backend/service/Random.h"
#include "platform/backend/service/messaging/MessagingStore.h"

namespace backend {

class Service;

// The messaging area ("messaging.<operation>"). A device's messaging client opens for the
// signed-in user only (client id = the session's user); only members read, update or send
// in a conversation. Events for an open client go at once to the device's receiver
// "im:<installation id>"; for a client that is not open they wait in its inbox and come,
// in order, with the next open.
//
// open {"clientId"} → {"pending": [events]}      close {}
// createConversation {"name"?, "m", "attr"?} → conversation
// queryConversations {"where", "limit"?} → {"results": [conversations]}
// updateConversation {"objectId", "name"?, "attr"?} → conversation ("attr" replaces all)
// send {"conv", "content", "receipt"} → {"id", "timestamp"}
// ack {"id"}: the receiving client took the message (sends the receipt when asked for)
// history {"conv", "beforeTimestamp", "beforeId"?, "limit"} → {"messages": [...]}
// Events: {"type":"message","message","conv"} and {"type":"receipt","message","conv","deliveredAt"}.
class MessagingHandler : public Handler {
public:
    static constexpr int64_t kDefaultLimit = 100;
    static constexpr int64_t kMaxLimit = 1000;

    explicit MessagingHandler(Service& service);
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;

    static std::string receiverKey(const std::string& installationId) { return "im:" + installationId; }

private:
    Answer open(const Json& body, const Context& context);
    Answer close(const Context& context);
    Answer createConversation(const Json& body, const Context& context);
    Answer queryConversations(const Json& body, const Context& context);
    Answer updateConversation(const Json& body, const Context& context);
    Answer send(const Json& body, const Context& context);
    Answer ack(const Json& body, const Context& context);
    Answer history(const Json& body, const Context& context);

    bool isOpen(const Context& context) const;
    // To every open device of each client, else into its inbox; the store's error when an
    // event could not be queued.
    fnd::MaybeError deliver(const std::vector<std::string>& clientIds, const Json& event);
    // The receivers of the client's open devices that have one.
    std::vector<std::string> linesOf(const std::string& clientId) const;
    int64_t nowMillis() const;

    Service& service_;
    MessagingStore store_;
    random::Pool ids_;  // messages' and conversations' ids
    std::map<std::string, std::set<std::string>> connections_;  // client id → installation ids
};

}  // namespace backend
