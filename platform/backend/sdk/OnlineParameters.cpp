/*
 * Asks the service for the operator's parameters and leaves them with the client, from which later
 * reads by key are answered.
 */
#include "platform/backend/sdk/OnlineParameters.h"

#include "platform/backend/sdk/Client.h"

namespace backend {

void OnlineParameters::fetchAllInBackground(FetchCallback callback, std::shared_ptr<Client> client) {
    auto c = client ? client : Client::defaultClient();
    c->sendAsync(c->makeRequest("params.fetch", Json::object()), [c, callback](Answer answer) {
        if (!answer.ok()) {
            if (callback) callback({}, Client::errorFrom(answer));
            return;
        }
        // An answer without "params" counts as an empty dictionary.
        auto params = fnd::Value::fromJson(answer.body.value("params", Json::object())).asDictionary();
        // Stored before the callback runs, so a callback may already read the new values.
        c->setOnlineParameters(params);
        if (callback) callback(params, std::nullopt);
    });
}

fnd::Value OnlineParameters::parameterForKey(const std::string& name, std::shared_ptr<Client> client) {
    return (client ? client : Client::defaultClient())->onlineParameter(name);
}

}  // namespace backend
