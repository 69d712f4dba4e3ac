#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace fnd {

// Reads the keyed fields of one object (or of the root) from a keyed archive. Absent keys, or
// keys of another kind, read as 0 / NO / empty. A number read as an integer that no integer
// holds (1e300) marks the reading failed: the archive is malformed.
class KeyedUnarchiver {
public:
    explicit KeyedUnarchiver(Dictionary fields) : fields_(std::move(fields)) {}

    // The root fields of an archive made by KeyedArchiver::archivedData; nothing when malformed.
    static std::optional<KeyedUnarchiver> fromData(const Data& bytes);

    bool containsValue(const std::string& key) const { return fields_.contains(key); }
    int64_t decodeInt64(const std::string& key) const;
    double decodeDouble(const std::string& key) const;
    bool decodeBool(const std::string& key) const;
    std::string decodeString(const std::string& key) const;
    Data decodeData(const std::string& key) const;
    Value decodeValue(const std::string& key) const { return fields_[key]; }
    ObjectPtr decodeObject(const std::string& key) const { return fields_[key].asObject(); }
    template <class T>
    std::shared_ptr<T> decodeObject(const std::string& key) const {
        return std::dynamic_pointer_cast<T>(decodeObject(key));
    }

    const Dictionary& fields() const { return fields_; }
    bool failed() const { return failed_; }

private:
    Dictionary fields_;
    mutable bool failed_ = false;
};

}  // namespace fnd
