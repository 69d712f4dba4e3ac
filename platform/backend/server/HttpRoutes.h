#pragma once

#include <memory>
#include <string>

#include <boost/beast/http.hpp>

#include "platform/backend/protocol/Message.h"

namespace backend {

class ServerState;

namespace http_routes {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// The paths the server answers.
inline constexpr const char* kApiPath = "/api";       // POST: one request of the protocol
inline constexpr const char* kPushPath = "/push";     // GET upgrade: the device's WebSocket
inline constexpr const char* kOperatorPath = "/operator";  // POST {"args"} with the operator key

// Answers one HTTP request: protocol requests at kApiPath, files and the "Date" header
// of the base URL by GET or HEAD anywhere else; everything else is refused with a JSON
// answer of the protocol that says why.
// Operator command lines (the operator CLI's --url) are taken only with the operator key as
// "Authorization: Bearer KEY".
// `clientAddress` is the peer's address, handed to the service with each protocol request.
// A request's body is let go once parsed (it may be large), so `request` is left without it.
// `held` (when given) takes what the answer holds of the service's memory for answers, for the
// caller to keep until the response is written.
HttpResponse answer(ServerState& state, HttpRequest& request, const std::string& clientAddress = {},
                    std::shared_ptr<const void>* held = nullptr);

// A refusal as the protocol's answer in a response of `status`.
HttpResponse refusal(http::status status, const Answer& answer, unsigned version, bool keepAlive);

}  // namespace http_routes
}  // namespace backend
