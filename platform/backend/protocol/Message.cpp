/*
 * Converts requests and answers between JSON and plain structs. Request text goes through the
 * limited parser to requestOf, which turns a refusal into nothing plus an optional reason, and
 * then to requestFrom, which reads the fields leniently. An answer's body may hold markers while
 * shared records are attached, so toJson, expandedBody and text resolve them on the way out, and
 * expand resolves them in place.
 */
#include "platform/backend/protocol/Message.h"

#include <type_traits>

#include "platform/backend/protocol/JsonParser.h"
#include "platform/backend/protocol/SharedRecords.h"
#include "platform/foundation/Error.h"

namespace backend {

namespace {
// A missing key and a value of another type both give an empty string: "appId": 7 reads as "".
std::string stringAt(const Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

Json Request::toJson() const {
    return Json{{"kind", kind}, {"body", body}, {"appId", appId}, {"clientKey", clientKey},
                {"sessionToken", sessionToken}, {"installationId", installationId},
                {"installationSecret", installationSecret}};
}

namespace {
// The fields of a request object; its body is moved out when `json` may be taken.
template <class J>
Request requestFrom(J& json) {
    Request r;
    if (!json.is_object()) return r;
    r.kind = stringAt(json, "kind");
    // A body that is not an object is ignored, so the request keeps its default empty object.
    if (auto it = json.find("body"); it != json.end() && it->is_object()) {
        // fromJson passes a const tree that stays intact; requestOf owns its parsed tree, so there
        // the body can be moved.
        if constexpr (std::is_const_v<std::remove_reference_t<J>>) r.body = *it;
        else r.body = std::move(*it);
    }
    r.appId = stringAt(json, "appId");
    r.clientKey = stringAt(json, "clientKey");
    r.sessionToken = stringAt(json, "sessionToken");
    r.installationId = stringAt(json, "installationId");
    r.installationSecret = stringAt(json, "installationSecret");
    return r;
}
}  // namespace

Request Request::fromJson(const Json& json) { return requestFrom(json); }

namespace {
std::optional<Request> requestOf(JsonParseResult parsed, std::string* why) {
    if (!parsed.ok() || !parsed.value.is_object()) {
        if (why) *why = parsed.ok() ? "not a JSON object" : parsed.error;
        return std::nullopt;
    }
    return requestFrom(parsed.value);
}
}  // namespace

std::optional<Request> parseRequest(std::string_view text, std::string* why) { return requestOf(parseJson(text), why); }

std::optional<Request> parseRequestTaking(std::string&& text, std::string* why) {
    // The parser may take the buffer apart for long strings, so the caller must not rely on the
    // text afterwards.
    return requestOf(parseJsonTaking(std::move(text)), why);
}

std::optional<Request> Request::parse(std::string_view text) { return parseRequest(text, nullptr); }

Answer Answer::success(Json body) {
    Answer a;
    a.body = std::move(body);
    return a;
}

Answer Answer::failure(int64_t code, std::string message) {
    Answer a;
    a.code = code;
    a.message = std::move(message);
    return a;
}

Answer Answer::unreachable(std::string message) {
    Answer a;
    a.code = fnd::url_error::kNotConnected;
    // The code has its URL-loading meaning only together with this domain.
    a.domain = fnd::kUrlErrorDomain;
    a.message = std::move(message);
    return a;
}

Json Answer::toJson() const {
    return Json{{"code", code}, {"domain", domain}, {"message", message}, {"body", expandedBody()}};
}

void Answer::expand() {
    // Without shared records the body is already plain, which also makes a second call do nothing.
    if (!shared) return;
    shared->expand(body);
    shared.reset();
}

Json Answer::expandedBody() const { return shared ? shared->expanded(body) : body; }

std::string Answer::text() const {
    // The fields in toJson's order; the body written straight from the tree, never copied.
    std::string out = "{\"code\":";
    // An empty success comes out as {"code":0,"domain":"","message":"","body":{}}.
    writeJson(Json(code), out);
    out += ",\"domain\":";
    writeJson(Json(domain), out);
    out += ",\"message\":";
    writeJson(Json(message), out);
    out += ",\"body\":";
    // Markers are NaNs, which the plain writer would put out as null, so a body with shared
    // records needs their own writer.
    if (shared) shared->write(body, out);
    else writeJson(body, out);
    out += '}';
    return out;
}

Answer Answer::fromJson(const Json& json) {
    Answer a;
    if (!json.is_object()) return failure(1, "malformed answer");
    // The integer check accepts unsigned values too, which is how the parser stores non-negative
    // codes.
    if (auto it = json.find("code"); it != json.end() && it->is_number_integer()) a.code = it->get<int64_t>();
    a.domain = stringAt(json, "domain");
    a.message = stringAt(json, "message");
    // Unlike a request's, this body may be of any JSON type.
    if (auto it = json.find("body"); it != json.end()) a.body = *it;
    return a;
}

}  // namespace backend
