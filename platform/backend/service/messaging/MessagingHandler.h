#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/service/Handler.h"
#include "platform/backend/service/Random.h"
#include "platform/backend/service/messaging/MessagingLimits.h"
#include "platform/backend/service/messaging/MessagingStore.h"

namespace backend {

class Service;

// The messaging area ("messaging.<operation>"). A device's messaging client opens for the
// signed-in user only (client id = the session's user); only members read, update or send
// in a conversation. Events for an open client go at once to the device's receiver
// "im:<installation id>"; for a client that is not open they wait in its inbox and come,
// in order, with the next open, a page at a time.
//
// open {"clientId"} → {"pending": [events], "missed": [{"conv","since"}], "more"?}
// pending {} → the next page of the inbox, as open answers it            close {}
// createConversation {"name"?, "m", "attr"?} → conversation
// queryConversations {"where", "limit"?} → {"results": [conversations]}
// updateConversation {"objectId", "name"?, "attr"?} → conversation ("attr" replaces all)
// send {"conv", "content", "receipt"} → {"id", "timestamp"}
// ack {"id"}: the receiving client took the message (sends the receipt when asked for)
// history {"conv", "beforeTimestamp", "beforeId"?, "limit"} → {"messages": [...], "more"?}
// Events: {"type":"message","message","conv": id} and {"type":"receipt","message","conv","deliveredAt"}.
// "missed": the inbox let events of that conversation go (their messages are in its history
// from `since` on). "more": the page stopped at its size; ask again for the rest.
//
// Conversations are made as the app makes them: the maker is a member, every other member an
// existing user, a conversation of type 0 (the default) has exactly two members and any other
// type at most a few; the name and attributes stay within MessagingLimits. Every answer is
// counted in the service's answer budget as written; pages stop at their size; messages pass
// the per-target limiter before anything is stored. Look-ups and history pages are answered on
// a reader connection, beside the writer. Every message and new conversation is stored within
// its maker's and his address's chat quota (ChatQuota).
class MessagingHandler : public Handler {
public:
    static constexpr int64_t kDefaultLimit = 100;
    static constexpr int64_t kMaxLimit = 1000;  // conversations in one query

    explicit MessagingHandler(Service& service);
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;
    bool onlyReads(const std::string& operation) const override;
    Answer read(const std::string& operation, const Json& body, const Context& context, RecordStore& store) override;

    static std::string receiverKey(const std::string& installationId) { return "im:" + installationId; }

private:
    Answer open(const Json& body, const Context& context);
    Answer close(const Context& context);
    Answer pendingPage(const std::string& clientId);
    Answer createConversation(const Json& body, const Context& context);
    Answer queryConversations(const Json& body, const Context& context, MessagingStore& store);
    Answer updateConversation(const Json& body, const Context& context);
    Answer send(const Json& body, const Context& context);
    Answer ack(const Json& body, const Context& context);
    Answer history(const Json& body, const Context& context, MessagingStore& store);

    // The refusal when `c` is not a conversation as the app makes them (`newMembers`: its
    // members are being named now, and must be existing users).
    fnd::MaybeError checkShape(const Json& c, const std::string& maker, bool newMembers);
    // `answer` with its body counted in the answer budget (116 when past it).
    Answer counted(Answer answer) const;
    bool isOpen(const Context& context) const;
    // To every open device of each client, else into its inbox; the store's error when an
    // event could not be queued.
    fnd::MaybeError deliver(const std::vector<std::string>& clientIds, const std::string& type, const Json& message,
                            int64_t deliveredAt);
    // The receivers of the client's open devices that have one.
    std::vector<std::string> linesOf(const std::string& clientId) const;
    int64_t nowMillis() const;

    Service& service_;
    MessagingStore store_;
    const MessagingLimits limits_;
    random::Pool ids_;  // messages' and conversations' ids
    mutable std::mutex connectionsMutex_;  // readers look too
    std::map<std::string, std::set<std::string>> connections_;  // client id → installation ids
};

}  // namespace backend
