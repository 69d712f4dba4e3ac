#pragma once

#include <string>

namespace backend {

// SHA-256 of the text as lower-case hex: secrets are kept by digest, so the database alone
// opens nothing.
std::string sha256Hex(const std::string& text);

}  // namespace backend
