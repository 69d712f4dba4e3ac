/*
 * Calls a server function by name, either blocking or with a callback. Both ways build the same
 * "functions.call" request, whose body holds the name and the encoded parameters, send it through
 * the given client or the default one, and turn the answer into a decoded value or an error.
 */
#include "platform/backend/sdk/CloudFunction.h"

#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/Codec.h"

namespace backend {

namespace {
Json body(const std::string& name, const fnd::Dictionary& parameters) {
    return Json{{"name", name}, {"params", codec::encode(fnd::Value(parameters))}};
}
}  // namespace

Result<fnd::Value> CloudFunction::call(const std::string& name, const fnd::Dictionary& parameters,
                                       std::shared_ptr<Client> client) {
    auto c = client ? client : Client::defaultClient();
    auto answer = c->send(c->makeRequest("functions.call", body(name, parameters)));
    if (!answer.ok()) return {{}, Client::errorFrom(answer)};
    // An answer without "result" decodes to a null value and still counts as success.
    return {codec::decode(answer.body.value("result", Json()), c), std::nullopt};
}

void CloudFunction::callInBackground(const std::string& name, const fnd::Dictionary& parameters, Callback callback,
                                     std::shared_ptr<Client> client) {
    auto c = client ? client : Client::defaultClient();
    // Capturing c keeps the client alive until the answer arrives, and decoding needs it for the
    // records in the result.
    c->sendAsync(c->makeRequest("functions.call", body(name, parameters)), [c, callback](Answer answer) {
        if (!callback) return;
        if (!answer.ok()) callback({}, Client::errorFrom(answer));
        else callback(codec::decode(answer.body.value("result", Json()), c), std::nullopt);
    });
}

}  // namespace backend
