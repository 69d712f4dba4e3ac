#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Error.h"

namespace backend {

class Database;

// The messaging tables of the service: conversations with their ordered members, messages,
// and each client's inbox of events kept while it is offline. Wire forms are JSON:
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
    fnd::MaybeError updateConversation(const Json& conversation);
    bool isMember(const std::string& convId, const std::string& member);

    fnd::MaybeError insertMessage(const Json& message);
    std::optional<Json> message(const std::string& id);
    // Up to `limit` messages before (timestamp, the message `beforeId`), oldest first.
    std::vector<Json> history(const std::string& convId, int64_t beforeTimestamp, const std::string& beforeId,
                              int64_t limit);
    // The statement of a history page: conversation, timestamp, seq of the message before which
    // the page ends, limit; newest first.
    static const char* const kHistoryPage;
    // True the first time a message is marked delivered; the store's error when it could not.
    Result<bool> markDelivered(const std::string& id, int64_t at);

    fnd::MaybeError queueEvent(const std::string& clientId, const Json& event);
    // The client's queued events in order; they are removed. The store's error when it could
    // not read or remove them (the caller takes back what was removed: none are lost).
    Result<std::vector<Json>> takeEvents(const std::string& clientId);

private:
    Database& db_;
};

}  // namespace backend
