#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Error.h"

namespace backend {

class Database;
class ConversationFilter;

// The messaging tables of the service: conversations with their ordered members, messages,
// and each client's inbox of events kept while it is offline. Wire forms are JSON:
// conversation {"objectId","name","m","attr","c","createdAt","updatedAt"} (times in seconds),
// message {"id","conv","from","content","timestamp","receipt"} (time in milliseconds).
// An inbox row names its message (the event is made when it is taken); an inbox past its
// bound lets its oldest events go and remembers, per conversation, since when it missed some.
class MessagingStore {
public:
    explicit MessagingStore(Database& db) : db_(db) {}
    fnd::MaybeError createSchema();

    fnd::MaybeError insertConversation(const Json& conversation);
    std::optional<Json> conversation(const std::string& id);
    // Conversations that have `member` among their members, oldest first.
    std::vector<Json> conversationsOf(const std::string& member);
    // Those of `member`'s conversations that `filter` matches, the fewest members first and then
    // the oldest (so a look-up of the conversation of two finds theirs before any larger one),
    // handed to `take` until it answers false or `limit` were taken. The conditions, the order
    // and the walk run in SQL through the members' index. The store's error when it failed.
    fnd::MaybeError findConversations(const std::string& member, const ConversationFilter& filter, int64_t limit,
                                      const std::function<bool(Json)>& take);
    fnd::MaybeError updateConversation(const Json& conversation);
    bool isMember(const std::string& convId, const std::string& member);

    fnd::MaybeError insertMessage(const Json& message);
    std::optional<Json> message(const std::string& id);
    // Up to `limit` messages before (timestamp, the message `beforeId`), oldest first.
    std::vector<Json> history(const std::string& convId, int64_t beforeTimestamp, const std::string& beforeId,
                              int64_t limit);
    // The same page newest first, each handed to `take` until it answers false.
    void historyNewestFirst(const std::string& convId, int64_t beforeTimestamp, const std::string& beforeId, int64_t limit,
                            const std::function<bool(Json)>& take);
    // The statement of a history page: conversation, timestamp, seq of the message before which
    // the page ends, limit; newest first.
    static const char* const kHistoryPage;
    // True the first time a message is marked delivered; the store's error when it could not.
    Result<bool> markDelivered(const std::string& id, int64_t at);

    // Queues for `clientId` the event of `type` ("message" or "receipt") about `message` (its
    // wire form); past `bound` events the client's oldest one goes (see above).
    fnd::MaybeError queueEvent(const std::string& clientId, const std::string& type, const Json& message,
                               int64_t deliveredAt, int64_t bound);
    struct Taken {
        std::vector<Json> events;  // {"type","message","conv": id, "deliveredAt"?}, in order
        std::vector<Json> missed;  // {"conv", "since"}: conversations whose events were let go
        bool more = false;         // events are left for another page
    };
    // Up to `limit` of the client's queued events in order, each handed to `take` first (false:
    // it is left for the next page); those taken are removed. The store's error when it could
    // not read or remove them (the caller takes back what was removed: none are lost).
    Result<Taken> takeEvents(const std::string& clientId, int64_t limit, const std::function<bool(const Json&)>& take);

private:
    fnd::MaybeError letOldestGo(const std::string& clientId);
    Database& db_;
};

}  // namespace backend
