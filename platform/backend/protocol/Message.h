#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend {

using Json = nlohmann::ordered_json;

class SharedRecords;

// One call from a device to the service, as plain data (what would cross a socket).
// `kind` names the handler and the operation ("records.save", "users.logIn", ...), so new
// areas (messaging) add kinds without touching the transport.
struct Request {
    std::string kind;
    Json body = Json::object();
    std::string appId;
    std::string clientKey;
    std::string sessionToken;    // empty when nobody is signed in on the device
    std::string installationId;  // the device's installation
    std::string installationSecret;  // proves the device made that installation

    Json toJson() const;
    static Request fromJson(const Json& json);
    // A request sent as JSON text; nothing when it is malformed or nested too deeply (the
    // depth is checked on the text, before parsing).
    static std::optional<Request> parse(std::string_view text);
};

// The service's answer: code 0 with a body, or an error code (the service's numeric codes,
// or a URL-loading code when `domain` says so) with a message.
struct Answer {
    int64_t code = 0;
    std::string domain;  // empty: the backend's own domain
    std::string message;
    Json body = Json::object();
    // Records the body shows in several places, each held once; the places hold markers
    // (SharedRecords). Only the transports take answers this way (Service::handleShared):
    // they write or decode each record once. Anyone else gets the body expanded.
    std::shared_ptr<const SharedRecords> shared;
    // What the answer holds of the service's memory for answers, given back when the last copy
    // of it goes: whoever writes its text keeps the answer (or this) until the text is sent.
    std::shared_ptr<const void> held;

    bool ok() const { return code == 0; }
    // The body with every place showing its record, the shared records let go.
    void expand();
    Json expandedBody() const;
    // The answer's JSON text, as toJson().dump() without indent (invalid UTF-8 replaced):
    // each shared record's text is made once.
    std::string text() const;
    static Answer success(Json body = Json::object());
    static Answer failure(int64_t code, std::string message);
    static Answer unreachable(std::string message);

    Json toJson() const;
    static Answer fromJson(const Json& json);
};

}  // namespace backend
