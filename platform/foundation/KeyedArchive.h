#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace fnd {

// Our keyed archive: a compact binary encoding of a Value tree whose objects are Archivable.
//
// Layout: magic "FKAR", one version byte, then one item. An item is a tag byte and its
// payload; integers are little-endian, lengths and counts are unsigned LEB128:
//   0 null, 1 false, 2 true, 3 int64, 4 double, 5 string(len, bytes), 6 date(double),
//   7 data(len, bytes), 8 array(count, items), 9 dictionary(count, (key string, item)...),
//   10 object(class name string, count, (key string, item)...).
// Decoding checks every length against the bytes left and limits nesting, so outside bytes
// never crash the reader nor make it allocate more than the input justifies. A reader of a fixed
// shape can walk the bytes itself with KeyedArchiveReader.
class KeyedArchive {
public:
    using Factory = std::function<ObjectPtr()>;

    static constexpr uint8_t kMagic[4] = {'F', 'K', 'A', 'R'};
    static constexpr uint8_t kVersion = 1;
    static constexpr int kMaxDepth = 64;

    // Nothing when the tree holds an object that is not Archivable, or nests too deep.
    static std::optional<Data> archive(const Value& root);
    // Nothing when the bytes are malformed or name a class that is not registered.
    static std::optional<Value> unarchive(const Data& bytes);

    // Makes `className` readable; the factory returns a fresh object that is also Archivable.
    // Registrations are a fixed table of kinds made at start-up; they are not reset by tests.
    static void registerClass(const std::string& className, Factory factory);
    static bool isRegistered(const std::string& className);
    // The factory registered for `className`; nothing when none is.
    static std::optional<Factory> factoryFor(const std::string& className);
};

}  // namespace fnd
