/*
 * Sends each HTTP request to a handler by its path and turns the outcome into a response. answer()
 * drops the query, then tries the protocol path, the operator path and the push path, and last the
 * files and the base URL, which take GET and HEAD. Protocol and operator handlers empty the
 * request's body once it is parsed. Protocol answers and files also pass `held` up to the caller,
 * which has to outlast the writing of the response.
 */
#include "platform/backend/server/HttpRoutes.h"

#include "platform/backend/protocol/JsonParser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/server/ServerState.h"
#include "platform/backend/service/Service.h"

namespace backend::http_routes {

namespace {

std::string pathOf(std::string_view target) {
    // "/api?x=1" gives "/api"; with neither mark present, find_first_of returns npos and the whole
    // target is kept.
    auto end = target.find_first_of("?#");
    return std::string(target.substr(0, end));
}

HttpResponse jsonResponse(http::status status, const Answer& answer, unsigned version, bool keepAlive) {
    HttpResponse response{status, version};
    response.set(http::field::server, "backend");
    response.set(http::field::content_type, "application/json");
    response.keep_alive(keepAlive);
    // Invalid text is replaced rather than refused: outside input must never fail the
    // answer's encoding. A record shown in several places is written once and copied.
    response.body() = answer.text();
    // Comes after the body is set, since it takes Content-Length from it.
    response.prepare_payload();
    return response;
}

// Text and parsed tree are not held at once longer than the parse itself.
void releaseBody(HttpRequest& request) { std::string().swap(request.body()); }

// Refuses text that does not parse or names no kind with 400, before the service is asked. Past
// that point the HTTP status is 200 even when the service's answer is a failure, so a client reads
// the outcome from the JSON.
HttpResponse protocolAnswer(Service& service, HttpRequest& request, const std::string& clientAddress,
                            std::shared_ptr<const void>* held) {
    std::string why;
    // The body's text moves into the parse (a file's base64 into the request, not copied).
    auto parsed = parseRequestTaking(std::move(request.body()), &why);
    // Whatever the parse left of the text is let go before the service starts its work.
    releaseBody(request);
    if (!parsed)
        return refusal(http::status::bad_request,
                       Answer::failure(errc::kInvalidJson, "the request is not a JSON object of the protocol: " + why),
                       request.version(), request.keep_alive());
    if (parsed->kind.empty())
        return refusal(http::status::bad_request, Answer::failure(errc::kInvalidJson, "the request names no kind"),
                       request.version(), request.keep_alive());
    // Exactly the checks of a device in process: the session token names the caller.
    Answer answer = service.handleShared(*parsed, clientAddress);
    auto response = jsonResponse(http::status::ok, answer, request.version(), request.keep_alive());
    if (held) *held = std::move(answer.held);
    return response;
}

bool sameKey(std::string_view given, const std::string& key) {
    // Compared in time that does not depend on where they differ.
    unsigned char diff = given.size() == key.size() ? 0 : 1;
    // Runs over the whole key with no early exit, a missing character counting as 0. Bits are only
    // ever added to diff, so a wrong length, which starts it at 1, can't be undone: "ab" against
    // "abc" stays unequal.
    for (size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(key[i] ^ (i < given.size() ? given[i] : 0));
    return diff == 0;
}

// Checks go from method to configuration to key, and the body is parsed only after the key has
// matched, so a caller without the key costs no parsing.
HttpResponse operatorCommand(ServerState& state, HttpRequest& request) {
    auto refuse = [&](http::status status, std::string why) {
        return refusal(status, Answer::failure(errc::kOperationForbidden, std::move(why)), request.version(),
                       request.keep_alive());
    };
    if (request.method() != http::verb::post) return refuse(http::status::method_not_allowed, "operator commands are POSTed");
    const std::string& key = state.options().operatorKey;
    // An empty key has to stop here, because sameKey finds an empty given key equal to it.
    if (key.empty() || !state.operatorHandler())
        return refuse(http::status::forbidden, "this server takes no operator commands (no backend_operator_key)");
    auto auth = request[http::field::authorization];
    std::string_view given(auth.data(), auth.size());
    // The prefix is tested first, so the text has at least seven characters when substr(7) cuts
    // "Bearer " off.
    if (!given.starts_with("Bearer ") || !sameKey(given.substr(7), key))
        return refuse(http::status::unauthorized, "wrong operator key");
    auto parsed = parseJson(request.body());
    releaseBody(request);
    Json& body = parsed.value;
    // The order matters: each test relies on the one before it, and contains() keeps body["args"]
    // from adding the key when it is absent.
    if (!body.is_object() || !body.contains("args") || !body["args"].is_array() || body["args"].empty())
        return refusal(http::status::bad_request, Answer::failure(errc::kInvalidJson, "expected {\"args\": [COMMAND, ...]}"),
                       request.version(), request.keep_alive());
    std::vector<std::string> args;
    // All arguments are checked before the handler runs, so a number among the strings means that
    // nothing is carried out.
    for (const auto& a : body["args"]) {
        if (!a.is_string())
            return refusal(http::status::bad_request, Answer::failure(errc::kInvalidJson, "arguments are strings"),
                           request.version(), request.keep_alive());
        args.push_back(a.get<std::string>());
    }
    // Whatever the handler returns is wrapped as a success with status 200.
    return jsonResponse(http::status::ok, Answer::success(state.operatorHandler()(args)), request.version(),
                        request.keep_alive());
}

// A stored file: its bytes go from the store into the response's body, their one copy, once the
// answer budget holds them (until the response is written); 503 when it is full.
HttpResponse fileGet(Service& service, const HttpRequest& request, const std::string& path,
                     const std::string& clientAddress, std::shared_ptr<const void>* held) {
    // The 404 only fills the place until the status of the read is known below.
    HttpResponse response{http::status::not_found, request.version()};
    response.set(http::field::server, "backend");
    response.set(http::field::date, httpDate(service.now()));
    response.keep_alive(request.keep_alive());
    const bool head = request.method() == http::verb::head;
    auto read = service.readFile(Service::filePathId(path), !head, [&](std::span<const uint8_t> bytes) {
        response.body().assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }, clientAddress);
    response.result(static_cast<http::status>(read.status));
    if (read.status == 503) response.set(http::field::retry_after, "1");
    if (read.status == 200) response.set(http::field::content_type, read.contentType);
    // A HEAD response has an empty body but must announce the file's length; prepare_payload would
    // count the body and announce 0.
    if (head && read.status == 200) response.content_length(read.length);
    else response.prepare_payload();
    if (held) *held = std::move(read.held);
    return response;
}

// Puts the request to the service as an in-process URL request and copies status, headers and body
// back.
HttpResponse plainGet(Service& service, const HttpRequest& request, const std::string& path) {
    fnd::UrlRequest inner;
    inner.method = request.method() == http::verb::head ? "HEAD" : "GET";
    inner.url = service.config().baseUrl + path;
    fnd::UrlResponse got = service.answerHttp(inner);
    HttpResponse response{static_cast<http::status>(got.status), request.version()};
    // Content-Length is left out here and set below, from the copied body or, for HEAD, from the
    // service's own header.
    for (const auto& [name, value] : got.headers)
        if (name != "Content-Length") response.set(name, value);
    response.keep_alive(request.keep_alive());
    response.body().assign(got.body.begin(), got.body.end());
    if (request.method() == http::verb::head) {
        if (auto length = got.header("Content-Length")) response.set(http::field::content_length, *length);
        else response.content_length(0);
    } else {
        response.prepare_payload();
    }
    return response;
}

}  // namespace

HttpResponse refusal(http::status status, const Answer& answer, unsigned version, bool keepAlive) {
    return jsonResponse(status, answer, version, keepAlive);
}

HttpResponse answer(ServerState& state, HttpRequest& request, const std::string& clientAddress,
                    std::shared_ptr<const void>* held) {
    Service& service = state.service();
    std::string path = pathOf(std::string_view(request.target().data(), request.target().size()));
    if (path == kApiPath) {
        if (request.method() != http::verb::post) {
            auto r = refusal(http::status::method_not_allowed,
                             Answer::failure(errc::kCommandUnavailable, "requests of the protocol are POSTed"),
                             request.version(), request.keep_alive());
            // HTTP asks a 405 response to name the methods that are allowed.
            r.set(http::field::allow, "POST");
            return r;
        }
        return protocolAnswer(service, request, clientAddress, held);
    }
    if (path == kOperatorPath) return operatorCommand(state, request);
    // HttpSession takes WebSocket upgrades out before it calls answer(), so a request from there
    // that reaches this line is a plain one.
    if (path == kPushPath)
        return refusal(http::status::upgrade_required,
                       Answer::failure(errc::kCommandUnavailable, "the push line is a WebSocket"), request.version(),
                       request.keep_alive());
    if (!path.starts_with("/"))
        return refusal(http::status::bad_request, Answer::failure(errc::kInvalidJson, "malformed target"),
                       request.version(), request.keep_alive());
    // Other methods fall through to the 404 at the end, so a POST to "/files/x" is answered like
    // an unknown path.
    bool read = request.method() == http::verb::get || request.method() == http::verb::head;
    // The base URL itself (its "Date" header is the server's clock) and the files under it.
    if (read && path.starts_with("/files/")) return fileGet(service, request, path, clientAddress, held);
    if (read && path == "/") return plainGet(service, request, path);
    return refusal(http::status::not_found,
                   Answer::failure(errc::kCommandUnavailable,
                                   "nothing here answers " + std::string(request.method_string()) + " " + path),
                   request.version(), request.keep_alive());
}

}  // namespace backend::http_routes
