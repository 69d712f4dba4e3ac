#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Object.h"

namespace fnd {

class Value;

// An instant as seconds since 1970-01-01 UTC (fractions kept).
struct Date {
    double seconds = 0;
    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

using Data = std::vector<uint8_t>;
using Array = std::vector<Value>;

// A dictionary that keeps its keys in insertion order; setting an existing key keeps its place.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<std::string, Value>> items);

    const Value& operator[](const std::string& key) const;  // null when absent
    const Value* find(const std::string& key) const;
    Value* find(const std::string& key);
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    void set(const std::string& key, Value value);
    bool erase(const std::string& key);
    std::vector<std::string> keys() const;
    size_t size() const;
    bool empty() const;
    void clear();

    using Items = std::vector<std::pair<std::string, Value>>;
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }

    bool operator==(const Dictionary& other) const;

private:
    // Past a few dozen keys a hash index keeps lookups constant-time, so a large object from
    // outside cannot make decoding quadratic.
    static constexpr size_t kIndexThreshold = 32;
    void rebuildIndex();
    Items items_;
    std::unordered_map<std::string, size_t> index_;
};

// The dynamic value carried by user info, defaults, attributes, parameters and payloads.
class Value {
public:
    enum class Kind { Null, Bool, Int, Double, String, Date, Data, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(int64_t{i}) {}
    Value(long i) : v_(int64_t{i}) {}
    Value(long long i) : v_(int64_t(i)) {}
    Value(unsigned i) : v_(int64_t{i}) {}
    Value(unsigned long i) : v_(int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(fnd::Date d) : v_(d) {}
    Value(fnd::Data d) : v_(std::move(d)) {}
    Value(fnd::Array a) : v_(std::make_shared<fnd::Array>(std::move(a))) {}
    Value(fnd::Dictionary d) : v_(std::make_shared<fnd::Dictionary>(std::move(d))) {}
    Value(ObjectPtr o) : v_(std::move(o)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(std::shared_ptr<T> o) : v_(ObjectPtr(std::move(o))) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInt() || isDouble() || isBool(); }
    bool isString() const { return kind() == Kind::String; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isData() const { return kind() == Kind::Data; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isObject() const { return kind() == Kind::Object; }

    // Lenient readers: a value of another kind reads as 0 / NO / empty.
    bool asBool() const;
    int64_t asInt() const;  // a double outside the int64 range (or not finite) reads 0
    // The integer of a bool, an int or a whole-or-fractional double inside the int64 range
    // (truncated); nothing for any other value.
    std::optional<int64_t> checkedInt() const;
    double asDouble() const;
    std::string asString() const;  // numbers are written out; other kinds read empty
    std::optional<fnd::Date> asDate() const;
    const fnd::Data& asData() const;
    const fnd::Array& asArray() const;
    const fnd::Dictionary& asDictionary() const;
    ObjectPtr asObject() const;
    template <class T>
    std::shared_ptr<T> as() const { return std::dynamic_pointer_cast<T>(asObject()); }

    // Mutable access; turns a null value into an empty container first.
    fnd::Array& mutableArray();
    fnd::Dictionary& mutableDictionary();

    // Dictionary lookup / array index; null when absent.
    const Value& operator[](const std::string& key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string(key)]; }
    const Value& at(size_t index) const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // JSON: dates become {"__type":"Date","iso":...}, data {"__type":"Bytes","base64":...};
    // objects are written by their kind's own encoder when one is registered, else null.
    nlohmann::ordered_json toJson() const;
    static Value fromJson(const nlohmann::ordered_json& json);
    std::string toJsonString() const { return toJson().dump(); }
    static std::optional<Value> parseJson(const std::string& text);  // nothing on malformed text

    static const Value& null();

private:
    // Containers are shared and copied on write, so passing values around stays cheap.
    std::variant<std::monostate, bool, int64_t, double, std::string, fnd::Date, fnd::Data,
                 std::shared_ptr<fnd::Array>, std::shared_ptr<fnd::Dictionary>, ObjectPtr>
        v_;
};

// Defined once Value is complete: clang's standard library needs it for these members.
inline size_t Dictionary::size() const { return items_.size(); }
inline bool Dictionary::empty() const { return items_.empty(); }
inline void Dictionary::clear() {
    items_.clear();
    index_.clear();
}

// ISO-8601 text of a date in UTC with milliseconds ("2015-12-13T08:00:00.000Z"), and back.
std::string isoString(Date d);
std::optional<Date> parseIsoString(const std::string& text);

}  // namespace fnd
