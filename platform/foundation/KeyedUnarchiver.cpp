/*
 * Unpacks an archive into its root dictionary, refusing any other kind of root, and then answers
 * typed lookups against those fields.
 */
#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/KeyedArchive.h"

namespace fnd {

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromData(const Data& bytes) {
    auto root = KeyedArchive::unarchive(bytes);
    if (!root || !root->isDictionary()) return std::nullopt;
    return KeyedUnarchiver(root->asDictionary());
}

int64_t KeyedUnarchiver::decodeInt64(const std::string& key) const {
    const Value& v = fields_[key];
    if (!v.isNumber()) return 0;
    auto n = v.checkedInt();
    // A number with no int64 form, such as 1e300, still returns 0 but sets failed_, which nothing
    // here clears, so callers can check failed() once after decoding. A missing or non-number
    // field returns 0 without setting it.
    if (!n) failed_ = true;
    return n.value_or(0);
}

double KeyedUnarchiver::decodeDouble(const std::string& key) const {
    const Value& v = fields_[key];
    return v.isNumber() ? v.asDouble() : 0;
}

bool KeyedUnarchiver::decodeBool(const std::string& key) const {
    const Value& v = fields_[key];
    return v.isNumber() && v.asBool();
}

std::string KeyedUnarchiver::decodeString(const std::string& key) const {
    const Value& v = fields_[key];
    return v.isString() ? v.asString() : std::string();
}

Data KeyedUnarchiver::decodeData(const std::string& key) const { return fields_[key].asData(); }

}  // namespace fnd
