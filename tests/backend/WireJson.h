#pragma once
// Values as a client writes them on the wire, for tests that send requests by hand.

#include <cstdint>
#include <string>

#include "platform/backend/protocol/Message.h"

namespace backendtest {

inline backend::Json pointer(const std::string& className, const std::string& id) {
    return backend::Json{{"__type", "Pointer"}, {"className", className}, {"objectId", id}};
}

// An operation on a field: {"__op": name, "objects": [...]}, an increment, a batch of operations.
inline backend::Json op(const char* name, backend::Json objects) {
    return backend::Json{{"__op", name}, {"objects", std::move(objects)}};
}
inline backend::Json increment(int64_t amount) { return backend::Json{{"__op", "Increment"}, {"amount", amount}}; }
inline backend::Json batch(backend::Json ops) { return backend::Json{{"__op", "Batch"}, {"ops", std::move(ops)}}; }

}  // namespace backendtest
