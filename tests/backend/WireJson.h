#pragma once
// Values as a client writes them on the wire, for tests that send requests by hand.

#include <string>

#include "platform/backend/protocol/Message.h"

namespace backendtest {

inline backend::Json pointer(const std::string& className, const std::string& id) {
    return backend::Json{{"__type", "Pointer"}, {"className", className}, {"objectId", id}};
}

}  // namespace backendtest
