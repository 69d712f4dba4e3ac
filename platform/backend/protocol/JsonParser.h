#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/protocol/Limits.h"
#include "platform/backend/protocol/Message.h"

namespace backend {

// What JSON text from outside may hold. Zero: no cap.
struct JsonParseLimits {
    int maxDepth = limits::kMaxRequestDepth;
    size_t maxObjectKeys = limits::kMaxObjectKeys;
    size_t maxValues = limits::kMaxRequestValues;

    // What a device takes from its server: answers as large as the server makes them, with
    // room for stored records nested inside the answer's own levels.
    static JsonParseLimits forAnswers() { return {limits::kMaxAnswerDepth, 0, 0}; }
};

struct JsonParseResult {
    Json value;          // null when the text was refused
    std::string error;   // why it was refused; empty when parsed
    bool ok() const { return error.empty(); }
};

// The one way outside JSON text becomes a Json: in time linear in the text (the keys of an
// object past its first few are found in a hash table while it is read, not by the ordered
// map's scan), refused as soon as it passes a limit, without recursion. Keys keep the order they
// came in; a repeated key keeps its first place and takes the last value (as the library's own
// parser does).
JsonParseResult parseJson(std::string_view text, const JsonParseLimits& limits = {});

// The same, taking the text: its long string values of plain ASCII (a file's base64) move into
// the tree instead of being copied through the library's reader, so a large upload is held
// about once, not several times over, while it is parsed and after.
JsonParseResult parseJsonTaking(std::string&& text, const JsonParseLimits& limits = {});

// A request sent as JSON text, parsed under a request's limits with its body moved (not copied)
// out of the tree; nothing when it is malformed, not an object or past a limit, and `why` (when
// given) then says what was wrong. Request::parse is this without the reason.
std::optional<Request> parseRequest(std::string_view text, std::string* why);
// The same, taking the text (parseJsonTaking).
std::optional<Request> parseRequestTaking(std::string&& text, std::string* why);

}  // namespace backend
