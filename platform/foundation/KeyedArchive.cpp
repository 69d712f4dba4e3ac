/*
 * Writes Value trees as archive bytes and holds the table from class names to factories. archive
 * lets Writer::item recurse through the tree into one buffer; a false at any level is passed up,
 * and the partial bytes are dropped. unarchive hands the input to KeyedArchiveReader, which looks
 * up a factory for each object, so a class must be registered before its archives are read, though
 * not before they are written.
 */
#include "platform/foundation/KeyedArchive.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/KeyedArchiveReader.h"
#include "platform/foundation/KeyedArchiver.h"

namespace fnd {

namespace {

using enum KeyedArchiveReader::Tag;

struct Registry {
    std::mutex mutex;
    std::map<std::string, KeyedArchive::Factory> factories;
};

// A table of kinds, filled once at start-up, like type information; deliberately not a
// resettable singleton, so test resets do not forget the kinds the program knows.
Registry& registry() {
    // Built on first use, so registrations made by static initialisers of other files find it
    // ready.
    static Registry r;
    return r;
}

class Writer {
public:
    Data out;

    void byte(uint8_t b) { out.push_back(b); }
    void u64(uint64_t v) {
        // Lowest byte first: 258 is written as 02 01 and six zero bytes.
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        u64(bits);
    }
    void varint(uint64_t v) {
        // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes
        // AC 02.
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    }
    void bytes(const uint8_t* p, size_t n) {
        varint(n);
        out.insert(out.end(), p, p + n);
    }
    void string(const std::string& s) { bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

    bool fields(const Dictionary& d, int depth) {
        varint(d.size());
        for (const auto& [k, v] : d) {
            string(k);
            if (!item(v, depth)) return false;
        }
        return true;
    }

    bool item(const Value& v, int depth) {
        // The root is at depth 0, so an item at depth 64 is still written and one at 65 fails the
        // archive. The reader applies the same bound.
        if (depth > KeyedArchive::kMaxDepth) return false;
        switch (v.kind()) {
            case Value::Kind::Null: byte(kNull); return true;
            case Value::Kind::Bool: byte(v.asBool() ? kTrue : kFalse); return true;
            case Value::Kind::Int: byte(kInt); u64(static_cast<uint64_t>(v.asInt())); return true;
            case Value::Kind::Double: byte(kDouble); f64(v.asDouble()); return true;
            case Value::Kind::String: byte(kString); string(v.asString()); return true;
            case Value::Kind::Date: byte(kDate); f64(v.asDate()->seconds); return true;
            case Value::Kind::Data: byte(kData); bytes(v.asData().data(), v.asData().size()); return true;
            case Value::Kind::Array:
                byte(kArray);
                varint(v.asArray().size());
                for (const auto& e : v.asArray())
                    if (!item(e, depth + 1)) return false;
                return true;
            case Value::Kind::Dictionary: byte(kDictionary); return fields(v.asDictionary(), depth + 1);
            case Value::Kind::Object: {
                auto object = v.asObject();
                auto archivable = std::dynamic_pointer_cast<Archivable>(object);
                if (!archivable) return false;
                // The object fills a separate archiver first; its fields then go through the same
                // path as a dictionary's, so nested objects count towards the depth too.
                KeyedArchiver archiver;
                archivable->encode(archiver);
                byte(kObject);
                string(archivable->className());
                return fields(archiver.fields(), depth + 1);
            }
        }
        return false;
    }
};

}  // namespace

std::optional<Data> KeyedArchive::archive(const Value& root) {
    Writer w;
    w.out.assign(std::begin(kMagic), std::end(kMagic));
    w.byte(kVersion);
    if (!w.item(root, 0)) return std::nullopt;
    return std::move(w.out);
}

std::optional<Value> KeyedArchive::unarchive(const Data& bytes) {
    KeyedArchiveReader r(bytes);
    Value root;
    // The header must come first because it moves the cursor to the root item. Bytes left over
    // after the root make the archive invalid.
    if (!r.header() || !r.item(root, 0) || !r.atEnd()) return std::nullopt;
    return root;
}

void KeyedArchive::registerClass(const std::string& className, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its earlier factory.
    r.factories[className] = std::move(factory);
}

std::optional<KeyedArchive::Factory> KeyedArchive::factoryFor(const std::string& className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(className);
    if (it == r.factories.end()) return std::nullopt;
    // Hands out a copy, so the factory runs after the lock is released and may use the registry
    // itself.
    return it->second;
}

bool KeyedArchive::isRegistered(const std::string& className) { return factoryFor(className).has_value(); }

}  // namespace fnd
