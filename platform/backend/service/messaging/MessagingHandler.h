#pragma once

#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/service/Handler.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/messaging/InboxPlaces.h"
#include "platform/backend/service/messaging/MessagingInbox.h"
#include "platform/backend/service/messaging/MessagingLimits.h"
#include "platform/backend/service/messaging/MessagingStore.h"

namespace backend {

class Service;

// The messaging area ("messaging.<operation>"). A device's messaging client opens for the
// signed-in user only (client id = the session's user); only members read, update or send
// in a conversation. Every event for a user waits in her inbox (MessagingInbox), numbered,
// until each of her installations that opened a client acknowledges it stored (places per
// installation, from the request's installation); an open client's devices get a copy at once
// on their receiver "im:<installation id>" (the push line: the fast path, never the only copy).
//
// open {"clientId", "upTo"?, "read"?} → the first page: {"pending": [events], "missed"?, "more"?, "through"?}
// pending {"upTo"?, "read"?} → the page after "upTo", as open answers it
// received {"upTo"?, "read"?} → {}                                         close {}
// createConversation {"name"?, "m", "attr"?} → conversation
// queryConversations {"where", "limit"?} → {"results": [conversations]}
// updateConversation {"objectId", "name"?, "attr"?} → conversation ("attr" replaces all)
// send {"conv", "content", "receipt"} → {"id", "timestamp"}
// ack {"id"}: the receiving client took the message (sends the receipt when asked for)
// history {"conv", "beforeTimestamp", "beforeId"?, "limit"} → {"messages": [...], "more"?}
// Events: {"type":"message","message","conv": id,"seq"} and {"type":"receipt","message","conv","deliveredAt","seq"};
// on a line they also carry "prev", the number of the client's event before it.
// "upTo" acknowledges every event numbered up to it (refused with 230, nothing let go, past the
// newest event), "read" [{"conv","through","kind"?}] the missed conversations read back, on
// every path alike. "missed": conversations whose events the inbox let go, each with the next
// of its let-go messages ("messages", oldest first; "kind":"receipt": its own messages whose
// receipts were let go, each with "deliveredAt"; "more": read through "through", the rest comes
// with the next page). "more": the page stopped at its size; ask again after its last event.
// "through": the user's newest event when the page was read (the installation's place after it).
// A "received" that only moves the client's place is answered at once, beside the writer: the
// place is written before the next group of writes commits, and before anything else touches
// that client's inbox (InboxPlaces).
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
    bool answersAside(const std::string& operation) const override;
    std::optional<Answer> answerAside(const std::string& operation, const Json& body, const Context& context) override;
    void writeAside() override;

    static std::string receiverKey(const std::string& installationId) { return "im:" + installationId; }

private:
    Answer open(const Json& body, const Context& context);
    Answer close(const Context& context);
    // Acknowledges what `body` says the client has, then answers the next page (`opening`: an
    // open, which opens even when the answer budget cannot hold its page now).
    Answer pendingPage(const Context& context, const Json& body, bool opening);
    Answer received(const Json& body, const Context& context);
    // The acknowledgement in `body` ("upTo", "read"); the refusal when it is not one.
    std::optional<Answer> acknowledgement(const Json& body, std::optional<int64_t>& upTo,
                                          std::vector<MessagingInbox::ReadBack>& read) const;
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
    // The refusal when the caller is not signed in or has not opened this device's client.
    std::optional<Answer> withoutClient(const Context& context) const;
    // The caller's installation's place entered (or seen), the places noted beside the writer
    // for its user written, then the acknowledgement (under the write lock).
    fnd::MaybeError acknowledge(const Context& context, std::optional<int64_t> upTo,
                                const std::vector<MessagingInbox::ReadBack>& read);
    // The places noted beside the writer for the user's installations, written into her inbox
    // (under the write lock); kept noted when the store cannot take them.
    fnd::MaybeError writePlaces(const std::string& clientId);
    fnd::MaybeError writePlace(const std::string& clientId, const std::string& installationId, int64_t upTo);
    // The newest number sent to the caller's open client (none: not open).
    std::optional<int64_t> sentTo(const Context& context) const;
    void noteSent(const std::string& clientId, const std::string& installationId, int64_t seq);
    // The newest number a page names.
    static int64_t newestIn(const Json& page);
    // Into each client's inbox, and a copy to its open devices' lines; the store's error when
    // an event could not be queued.
    fnd::MaybeError deliver(const std::vector<std::string>& clientIds, const std::string& type, const Json& message,
                            int64_t deliveredAt);
    // The installations of the client's open devices that have a line.
    std::vector<std::string> linesOf(const std::string& clientId) const;
    int64_t nowMillis() const;

    Service& service_;
    MessagingStore store_;
    MessagingInbox inbox_;
    InboxPlaces places_;
    const MessagingLimits limits_;
    random::Pool ids_;  // messages' and conversations' ids
    mutable std::mutex connectionsMutex_;  // readers look too
    // client id → open installations → the newest event number sent to each
    std::map<std::string, std::map<std::string, int64_t>> connections_;
};

}  // namespace backend
