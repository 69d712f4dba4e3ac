#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace fnd {

// A cursor over the bytes of a keyed archive (the layout is described in KeyedArchive.h).
// `item` reads any item into a Value with every check the archive has; a reader of a fixed
// shape can instead take its fields straight from the bytes: a key as a view, then the value
// by the kind `nextKind` announces, into its own members, with no tree built on the way.
// Every read checks the bytes left and answers false on malformed bytes; after a false the
// cursor is spent.
class KeyedArchiveReader {
public:
    enum Tag : uint8_t {
        kNull = 0, kFalse = 1, kTrue = 2, kInt = 3, kDouble = 4, kString = 5,
        kDate = 6, kData = 7, kArray = 8, kDictionary = 9, kObject = 10,
    };

    KeyedArchiveReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit KeyedArchiveReader(const Data& bytes) : KeyedArchiveReader(bytes.data(), bytes.size()) {}

    // The magic and the version; the cursor then stands on the root item.
    bool header();
    // The header of an archive whose root is a dictionary, and its count of fields; the cursor
    // then stands on the first key.
    bool rootDictionary(uint64_t& count);

    bool atEnd() const { return pos_ == size_; }

    // A key of a dictionary's fields, viewing the archive's bytes.
    bool key(std::string_view& out) {
        uint64_t n;
        if (!count(n)) return false;
        out = std::string_view(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return true;
    }

    // The kind of Value the next item reads as, without reading it; nothing at the end of the
    // bytes or on an unknown tag.
    std::optional<Value::Kind> nextKind() const {
        if (atEnd()) return std::nullopt;
        switch (data_[pos_]) {
            case kNull: return Value::Kind::Null;
            case kFalse:
            case kTrue: return Value::Kind::Bool;
            case kInt: return Value::Kind::Int;
            case kDouble: return Value::Kind::Double;
            case kString: return Value::Kind::String;
            case kDate: return Value::Kind::Date;
            case kData: return Value::Kind::Data;
            case kArray: return Value::Kind::Array;
            case kDictionary: return Value::Kind::Dictionary;
            case kObject: return Value::Kind::Object;
            default: return std::nullopt;
        }
    }

    // Typed items: false unless the next item is of that kind (see nextKind) and whole.
    bool intItem(int64_t& out) {
        uint64_t v;
        if (!tag(kInt) || !u64(v)) return false;
        out = static_cast<int64_t>(v);
        return true;
    }
    bool doubleItem(double& out) { return tag(kDouble) && f64(out); }
    bool stringItem(std::string& out) { return tag(kString) && string(out); }
    // The dictionary item at nesting `depth` (a root field is at depth 1).
    bool dictionaryItem(Dictionary& out, int depth);

    // Any item at nesting `depth` (the root is at 0): objects are made through their
    // registered classes, dictionaries holding a key twice and nesting past the limit refused.
    bool item(Value& out, int depth);

private:
    bool tag(uint8_t expected) {
        if (atEnd() || data_[pos_] != expected) return false;
        ++pos_;
        return true;
    }
    size_t left() const { return size_ - pos_; }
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
        // The common one-byte form first.
        if (left() >= 1 && data_[pos_] < 0x80) {
            v = data_[pos_++];
            return true;
        }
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
    bool string(std::string& out) {
        uint64_t n;
        if (!count(n)) return false;
        out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return true;
    }
    bool bytes(Data& out);
    bool fields(Dictionary& d, int depth);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace fnd
