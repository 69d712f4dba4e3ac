#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImConversation.h"
#include "platform/foundation/Value.h"

namespace backend {

class ImClient;

// Conditions on conversations: "attr.<key>", "m" (members), "objectId", "name", "c" (creator).
// Only the caller's own conversations are ever found.
class ImConversationQuery {
public:
    using Callback = std::function<void(std::vector<ImConversationPtr> conversations, fnd::MaybeError error)>;

    explicit ImConversationQuery(std::weak_ptr<ImClient> client) : client_(std::move(client)) {}

    // On an array field: holds the value.
    void whereKeyEqualTo(const std::string& key, const fnd::Value& value);
    void whereKeyContainsAllObjectsInArray(const std::string& key, const fnd::Array& values);
    // On an array field: holds one of the values; else: is one of them.
    void whereKeyContainedIn(const std::string& key, const fnd::Array& values);
    // 0: the service's default (100); at most 1000.
    void setLimit(int limit) { limit_ = limit; }
    int limit() const { return limit_; }

    // Runs in the background; the callback comes on the main queue.
    void findConversationsWithCallback(Callback callback);

    const Json& where() const { return where_; }

private:
    std::weak_ptr<ImClient> client_;
    Json where_ = Json::object();
    int limit_ = 0;
};

}  // namespace backend
