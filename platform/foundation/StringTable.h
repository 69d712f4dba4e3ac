#pragma once

#include <string>

namespace fnd {

// A bundle string table: resources/<table>.json, one JSON object of key → text. A missing
// table, key or malformed file gives `fallback`.
std::string localizedString(const std::string& key, const std::string& fallback, const std::string& table);

}  // namespace fnd
