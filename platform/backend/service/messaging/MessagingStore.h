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

// The messaging tables of the service: conversations with their ordered members and messages
// (each client's inbox of events is MessagingInbox's). Wire forms are JSON:
// conversation {"objectId","name","m","attr","c","createdAt","updatedAt"} (times in seconds),
// message {"id","conv","from","content","timestamp","receipt"} (time in milliseconds).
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
    // The members of a conversation in their order; none for no such conversation.
    std::vector<std::string> members(const std::string& convId);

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

private:
    Database& db_;
};

}  // namespace backend
