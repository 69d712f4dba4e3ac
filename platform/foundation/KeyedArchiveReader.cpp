/*
 * Decodes archive bytes by moving a single cursor, pos_, forward through the input. item reads a
 * tag and its payload, and calls itself or fields for nested content. Any step that answers false
 * ends the decoding, as the cursor is not moved back for another try.
 */
#include "platform/foundation/KeyedArchiveReader.h"

#include <algorithm>
#include <memory>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace fnd {

// Works only at position 0, so it must be the first read, and a second call after a success fails.
// On failure the cursor stays put.
bool KeyedArchiveReader::header() {
    constexpr size_t kHeader = sizeof KeyedArchive::kMagic + 1;
    if (pos_ != 0 || size_ < kHeader || std::memcmp(data_, KeyedArchive::kMagic, sizeof KeyedArchive::kMagic) != 0)
        return false;
    if (data_[sizeof KeyedArchive::kMagic] != KeyedArchive::kVersion) return false;
    pos_ = kHeader;
    return true;
}

bool KeyedArchiveReader::rootDictionary(uint64_t& n) { return header() && tag(kDictionary) && count(n); }

bool KeyedArchiveReader::bytes(Data& out) {
    uint64_t n;
    if (!count(n)) return false;
    // Nothing is bounded here: count must already have refused an n beyond the bytes left, or this
    // would read past the input.
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
}

// The depth given is that of the values, already raised by the caller. On failure d keeps the
// entries read so far.
bool KeyedArchiveReader::fields(Dictionary& d, int depth) {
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

// Pass an empty dictionary: fields treats a key already present as a duplicate and fails.
bool KeyedArchiveReader::dictionaryItem(Dictionary& out, int depth) {
    return depth <= KeyedArchive::kMaxDepth && tag(kDictionary) && fields(out, depth + 1);
}

bool KeyedArchiveReader::item(Value& out, int depth) {
    if (depth > KeyedArchive::kMaxDepth) return false;
    uint8_t kind;
    if (!byte(kind)) return false;
    switch (kind) {
        case kNull: out = Value(); return true;
        case kFalse: out = Value(false); return true;
        case kTrue: out = Value(true); return true;
        case kInt: {
            uint64_t v;
            if (!u64(v)) return false;
            // Undoes the writer's cast, so -1, stored as eight FF bytes, comes back as -1.
            out = Value(static_cast<int64_t>(v));
            return true;
        }
        case kDouble:
        case kDate: {
            double d;
            if (!f64(d)) return false;
            out = kind == kDate ? Value(Date{d}) : Value(d);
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
            // Looked up once the fields are read, so truncated input creates no object. An empty
            // factory is refused because calling it would throw.
            auto factory = KeyedArchive::factoryFor(name);
            if (!factory || !*factory) return false;
            ObjectPtr object = (*factory)();
            auto archivable = std::dynamic_pointer_cast<Archivable>(object);
            KeyedUnarchiver reader(std::move(d));
            // A null object or one that is not Archivable fails the cast. The reader's own failure
            // flag counts even when decode answers true.
            if (!archivable || !archivable->decode(reader) || reader.failed()) return false;
            out = Value(std::move(object));
            return true;
        }
        // An unknown tag gives no length to skip by, so the whole decoding fails.
        default: return false;
    }
}

}  // namespace fnd
