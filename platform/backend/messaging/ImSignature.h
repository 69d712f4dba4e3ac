#pragma once

#include <cstdint>
#include <string>

namespace backend {

// A signature for a messaging action, as a signature source would give it.
struct ImSignature {
    int64_t timestamp = 0;
    std::string nonce;
    std::string signature;
};

}  // namespace backend
