#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace fnd {

// Collects keyed fields of one object (or of the root) for a keyed archive.
class KeyedArchiver {
public:
    void encodeInt64(const std::string& key, int64_t v) { fields_.set(key, Value(v)); }
    void encodeDouble(const std::string& key, double v) { fields_.set(key, Value(v)); }
    void encodeBool(const std::string& key, bool v) { fields_.set(key, Value(v)); }
    void encodeString(const std::string& key, const std::string& v) { fields_.set(key, Value(v)); }
    void encodeData(const std::string& key, const Data& v) { fields_.set(key, Value(v)); }
    // Any value: arrays, dictionaries, dates, and objects that are Archivable.
    void encodeValue(const std::string& key, const Value& v) { fields_.set(key, v); }
    void encodeObject(const std::string& key, const ObjectPtr& object) { fields_.set(key, Value(object)); }

    const Dictionary& fields() const { return fields_; }

    // The archive of the fields encoded so far; nothing when an object in them is not archivable.
    std::optional<Data> archivedData() const;

private:
    Dictionary fields_;
};

}  // namespace fnd
