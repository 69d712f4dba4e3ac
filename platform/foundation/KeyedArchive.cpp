#include "platform/foundation/KeyedArchive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace fnd {

namespace {

constexpr uint8_t kMagic[4] = {'F', 'K', 'A', 'R'};

enum Tag : uint8_t {
    kNull = 0, kFalse = 1, kTrue = 2, kInt = 3, kDouble = 4, kString = 5,
    kDate = 6, kData = 7, kArray = 8, kDictionary = 9, kObject = 10,
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, KeyedArchive::Factory> factories;
};

// A table of kinds, filled once at start-up, like type information; deliberately not a
// resettable singleton, so test resets do not forget the kinds the program knows.
Registry& registry() {
    static Registry r;
    return r;
}

std::optional<KeyedArchive::Factory> factoryFor(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(name);
    if (it == r.factories.end()) return std::nullopt;
    return it->second;
}

class Writer {
public:
    Data out;

    void byte(uint8_t b) { out.push_back(b); }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        u64(bits);
    }
    void varint(uint64_t v) {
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

class Reader {
public:
    Reader(const Data& d, size_t start) : data_(d), pos_(start) {}

    bool atEnd() const { return pos_ == data_.size(); }
    size_t left() const { return data_.size() - pos_; }

    bool byte(uint8_t& b) {
        if (left() < 1) return false;
        b = data_[pos_++];
        return true;
    }
    bool u64(uint64_t& v) {
        if (left() < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t{data_[pos_ + i]} << (8 * i);
        pos_ += 8;
        return true;
    }
    bool f64(double& d) {
        uint64_t bits;
        if (!u64(bits)) return false;
        std::memcpy(&d, &bits, sizeof d);
        return true;
    }
    bool varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!byte(b)) return false;
            if (shift == 63 && (b & 0x7e)) return false;  // more than 64 bits
            v |= uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    // A count of items, each taking at least one byte: never more than the bytes left.
    bool count(uint64_t& n) { return varint(n) && n <= left(); }
    bool bytes(Data& out) {
        uint64_t n;
        if (!count(n)) return false;
        out.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_), data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    bool string(std::string& out) {
        uint64_t n;
        if (!count(n)) return false;
        out.assign(reinterpret_cast<const char*>(data_.data()) + pos_, n);
        pos_ += n;
        return true;
    }

    // The fields of a dictionary item handed one by one to `field`, not collected.
    bool visitFields(const KeyedArchive::FieldReader& field, int depth) {
        uint64_t n;
        if (!count(n)) return false;
        std::string key;
        for (uint64_t i = 0; i < n; ++i) {
            Value v;
            if (!string(key) || !item(v, depth) || !field(key, std::move(v))) return false;
        }
        return true;
    }

    bool fields(Dictionary& d, int depth) {
        uint64_t n;
        if (!count(n)) return false;
        for (uint64_t i = 0; i < n; ++i) {
            std::string key;
            Value v;
            if (!string(key) || !item(v, depth)) return false;
            if (d.contains(key)) return false;  // a key twice is not something we write
            d.set(key, std::move(v));
        }
        return true;
    }

    bool item(Value& out, int depth) {
        if (depth > KeyedArchive::kMaxDepth) return false;
        uint8_t tag;
        if (!byte(tag)) return false;
        switch (tag) {
            case kNull: out = Value(); return true;
            case kFalse: out = Value(false); return true;
            case kTrue: out = Value(true); return true;
            case kInt: {
                uint64_t v;
                if (!u64(v)) return false;
                out = Value(static_cast<int64_t>(v));
                return true;
            }
            case kDouble:
            case kDate: {
                double d;
                if (!f64(d)) return false;
                out = tag == kDate ? Value(Date{d}) : Value(d);
                return true;
            }
            case kString: {
                std::string s;
                if (!string(s)) return false;
                out = Value(std::move(s));
                return true;
            }
            case kData: {
                Data d;
                if (!bytes(d)) return false;
                out = Value(std::move(d));
                return true;
            }
            case kArray: {
                uint64_t n;
                if (!count(n)) return false;
                Array a;
                a.reserve(std::min<uint64_t>(n, 1024));  // nested arrays must not each reserve the rest
                for (uint64_t i = 0; i < n; ++i) {
                    Value v;
                    if (!item(v, depth + 1)) return false;
                    a.push_back(std::move(v));
                }
                out = Value(std::move(a));
                return true;
            }
            case kDictionary: {
                Dictionary d;
                if (!fields(d, depth + 1)) return false;
                out = Value(std::move(d));
                return true;
            }
            case kObject: {
                std::string name;
                Dictionary d;
                if (!string(name) || !fields(d, depth + 1)) return false;
                auto factory = factoryFor(name);
                if (!factory || !*factory) return false;
                ObjectPtr object = (*factory)();
                auto archivable = std::dynamic_pointer_cast<Archivable>(object);
                KeyedUnarchiver reader(std::move(d));
                if (!archivable || !archivable->decode(reader) || reader.failed()) return false;
                out = Value(std::move(object));
                return true;
            }
            default: return false;
        }
    }

private:
    const Data& data_;
    size_t pos_;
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
    if (bytes.size() < sizeof kMagic + 1 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    if (bytes[sizeof kMagic] != kVersion) return std::nullopt;
    Reader r(bytes, sizeof kMagic + 1);
    Value root;
    if (!r.item(root, 0) || !r.atEnd()) return std::nullopt;
    return root;
}

bool KeyedArchive::unarchiveFields(const Data& bytes, const FieldReader& field) {
    if (bytes.size() < sizeof kMagic + 2 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    if (bytes[sizeof kMagic] != kVersion || bytes[sizeof kMagic + 1] != kDictionary) return false;
    Reader r(bytes, sizeof kMagic + 2);
    return r.visitFields(field, 1) && r.atEnd();
}

void KeyedArchive::registerClass(const std::string& className, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[className] = std::move(factory);
}

bool KeyedArchive::isRegistered(const std::string& className) { return factoryFor(className).has_value(); }

}  // namespace fnd
