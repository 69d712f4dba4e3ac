/*
 * Gathers conditions into one JSON object, keyed by field and then by operator, and sends it to
 * find conversations. The answers are turned into objects by the client, which therefore has to be
 * alive both when the query starts and when its answer arrives.
 */
#include "platform/backend/messaging/ImConversationQuery.h"

#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

// Different operators on one key add up, as in {"m": {"$eq": "a", "$in": ["b"]}}; the same
// operator given again replaces its earlier value.
void ImConversationQuery::whereKeyEqualTo(const std::string& key, const fnd::Value& value) {
    where_[key]["$eq"] = value.toJson();
}

void ImConversationQuery::whereKeyContainsAllObjectsInArray(const std::string& key, const fnd::Array& values) {
    where_[key]["$all"] = fnd::Value(values).toJson();
}

void ImConversationQuery::whereKeyContainedIn(const std::string& key, const fnd::Array& values) {
    where_[key]["$in"] = fnd::Value(values).toJson();
}

void ImConversationQuery::findConversationsWithCallback(Callback callback) {
    auto client = client_.lock();
    if (!client) {
        fnd::DispatchQueue::main()->async([callback] {
            if (callback) callback({}, fnd::Error(errc::kInternal, kBackendErrorDomain, "the messaging client is gone"));
        });
        return;
    }
    Json body{{"where", where_}};
    // Zero or a negative limit is left out of the request.
    if (limit_ > 0) body["limit"] = limit_;
    std::weak_ptr<ImClient> weak = client;
    client->call("messaging.queryConversations", std::move(body), [weak, callback](Answer answer) {
        if (!callback) return;
        auto self = weak.lock();
        // When the service failed and the client is gone as well, the service's error is the one
        // reported.
        if (!answer.ok() || !self) {
            callback({}, answer.ok() ? fnd::Error(errc::kInternal, kBackendErrorDomain, "the messaging client is gone")
                                     : Client::errorFrom(answer));
            return;
        }
        std::vector<ImConversationPtr> found;
        for (const auto& c : answer.body["results"]) found.push_back(self->conversationFromJson(c));
        callback(std::move(found), std::nullopt);
    });
}

}  // namespace backend
