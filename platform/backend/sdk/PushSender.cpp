/*
 * Builds one "push.send" request from a query's conditions, a payload and the production flag, and
 * reports the answer as success or an error.
 */
#include "platform/backend/sdk/PushSender.h"

#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

PushSender::PushSender(std::shared_ptr<Client> client) : client_(std::move(client)) {}

void PushSender::sendPushInBackground(BoolCallback callback) {
    // A client given to the constructor wins, then the query's own, then the default.
    auto c = client_ ? client_ : (query_ ? query_->client() : Client::defaultClient());
    Json where = query_ ? query_->toJson()["where"] : Json::object();
    Json body{{"where", where}, {"data", codec::encode(fnd::Value(data_))}, {"production", production_}};
    // The lambda holds the callback and not the sender, so the static helper's local sender may go
    // at once.
    c->sendAsync(c->makeRequest("push.send", std::move(body)), [callback](Answer answer) {
        if (!callback) return;
        if (answer.ok()) callback(true, std::nullopt);
        else callback(false, Client::errorFrom(answer));
    });
}

void PushSender::sendPushDataToQueryInBackground(const BackendQuery& query, const fnd::Dictionary& data,
                                                 BoolCallback callback) {
    PushSender sender(query.client());
    sender.setQuery(query);
    sender.setData(data);
    sender.sendPushInBackground(std::move(callback));
}

}  // namespace backend
