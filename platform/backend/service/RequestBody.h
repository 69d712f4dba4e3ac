#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Error.h"

// What every handler reads from a request body and how it answers a failure.
namespace backend::request {

// A text field of the body; absent or not text reads empty.
inline std::string text(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The answer that reports an error.
inline Answer fail(const fnd::Error& e) { return Answer::failure(e.code, e.description); }

}  // namespace backend::request
