/*
 * Looks up one text in a JSON resource file and returns the caller's fallback at whichever step
 * fails. Nothing is kept here between calls.
 */
#include "platform/foundation/StringTable.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace fnd {

std::string localizedString(const std::string& key, const std::string& fallback, const std::string& table) {
    // Slashes and double dots are refused, so the table stays a plain file name.
    if (table.empty() || table.find('/') != std::string::npos || table.find("..") != std::string::npos) return fallback;
    std::string path = paths::resource(table + ".json");
    if (path.empty()) return fallback;
    auto bytes = paths::readFile(path);
    if (!bytes) return fallback;
    auto root = Value::parseJson(std::string(bytes->begin(), bytes->end()));
    if (!root || !root->isDictionary()) return fallback;
    const Value& text = (*root)[key];
    return text.isString() ? text.asString() : fallback;
}

}  // namespace fnd
