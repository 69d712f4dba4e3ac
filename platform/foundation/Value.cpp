/*
 * Implements the dynamic value, its ordered dictionary and their conversion to and from JSON.
 * Readers convert leniently and fall back to shared empty constants, so lookups can be chained
 * without checking each step. Arrays and dictionaries are shared between copies until one of them
 * asks for mutable access, which clones the container first. Parsing checks the nesting depth
 * before it recurses, and dates and bytes travel as tagged objects that the reader turns back into
 * their own kinds. The ISO date functions at the end serve both directions.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/JsonDepth.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace fnd {

namespace {
// Accessors that return references need something that outlives the call when the value is absent
// or of another kind; these constants fill that role.
const Data kEmptyData;
const Array kEmptyArray;
const Dictionary kEmptyDictionary;
const Value kNull;
}  // namespace

// Going through set() means a repeated key keeps its first place and takes its last value.
Dictionary::Dictionary(std::initializer_list<std::pair<std::string, Value>> items) {
    for (const auto& [k, v] : items) set(k, v);
}

const Value& Dictionary::operator[](const std::string& key) const {
    const Value* v = find(key);
    return v ? *v : kNull;
}

const Value* Dictionary::find(const std::string& key) const {
    // The index is empty while there are at most kIndexThreshold items, and then a linear scan
    // finds the key. Once filled it covers every item, so a miss here is final.
    if (!index_.empty()) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    for (const auto& item : items_)
        if (item.first == key) return &item.second;
    return nullptr;
}

Value* Dictionary::find(const std::string& key) {
    return const_cast<Value*>(static_cast<const Dictionary&>(*this).find(key));
}

void Dictionary::set(const std::string& key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // Appending may move the items, so pointers obtained from find() do not survive adding a new
    // key.
    items_.emplace_back(key, std::move(value));
    // The 33rd key triggers the first build of the index; later keys are added to it one at a
    // time.
    if (!index_.empty())
        index_.emplace(key, items_.size() - 1);
    else if (items_.size() > kIndexThreshold)
        rebuildIndex();
}

bool Dictionary::erase(const std::string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first == key) {
            items_.erase(it);
            // Items after the erased one move down a place, which makes their stored positions
            // wrong, so the index is built anew. Going from 33 items to 32 drops it altogether.
            rebuildIndex();
            return true;
        }
    }
    return false;
}

void Dictionary::rebuildIndex() {
    index_.clear();
    if (items_.size() <= kIndexThreshold) return;
    index_.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const auto& item : items_) out.push_back(item.first);
    return out;
}

// Order does not count. Keys are unique, so equal sizes plus every key found with an equal value
// is enough.
bool Dictionary::operator==(const Dictionary& other) const {
    if (size() != other.size()) return false;
    for (const auto& [k, v] : items_) {
        const Value* o = other.find(k);
        if (!o || !(*o == v)) return false;
    }
    return true;
}

bool Value::asBool() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_);
        case Kind::Int: return std::get<int64_t>(v_) != 0;
        case Kind::Double: return std::get<double>(v_) != 0;
        case Kind::String: {
            const auto& s = std::get<std::string>(v_);
            // Only these exact spellings are true; "TRUE" and "2" read as false.
            return s == "1" || s == "true" || s == "YES" || s == "yes";
        }
        default: return false;
    }
}

int64_t Value::asInt() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Int: return std::get<int64_t>(v_);
        case Kind::Double: return checkedInt().value_or(0);
        case Kind::String: {
            const auto& s = std::get<std::string>(v_);
            char* end = nullptr;
            // Leading digits are enough: "42abc" gives 42 and "abc" gives 0. Text beyond the int64
            // range gives the nearest limit.
            long long n = std::strtoll(s.c_str(), &end, 10);
            return end == s.c_str() ? 0 : n;
        }
        default: return 0;
    }
}

std::optional<int64_t> Value::checkedInt() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Int: return std::get<int64_t>(v_);
        case Kind::Double: {
            // Converting a double outside the target's range is undefined: check first.
            double d = std::get<double>(v_);
            constexpr double kLimit = 9223372036854775808.0;  // 2^63
            // The upper test uses >= because 2^63 itself does not fit, while -2^63 does and passes
            // the lower test. The largest int64 has no exact double, so it cannot serve as the
            // limit.
            if (!std::isfinite(d) || d >= kLimit || d < -kLimit) return std::nullopt;
            // The cast drops the fraction towards zero: -2.7 becomes -2.
            return static_cast<int64_t>(d);
        }
        default: return std::nullopt;
    }
}

double Value::asDouble() const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Int: return static_cast<double>(std::get<int64_t>(v_));
        case Kind::Double: return std::get<double>(v_);
        case Kind::String: {
            const auto& s = std::get<std::string>(v_);
            char* end = nullptr;
            // As in asInt(), a numeric start is enough: "3.5kg" reads as 3.5.
            double d = std::strtod(s.c_str(), &end);
            return end == s.c_str() ? 0 : d;
        }
        // A date reads as its seconds since 1970 here, although asInt() gives 0 for it.
        case Kind::Date: return std::get<Date>(v_).seconds;
        default: return 0;
    }
}

std::string Value::asString() const {
    switch (kind()) {
        case Kind::String: return std::get<std::string>(v_);
        case Kind::Int: return std::to_string(std::get<int64_t>(v_));
        case Kind::Double: {
            double d = std::get<double>(v_);
            // Whole numbers are written without a fraction or exponent, so 3.0 becomes "3". The
            // bound also keeps the cast in range and turns infinities away; a NaN already fails
            // the equality.
            if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
            char buf[64];
            // Fifteen significant digits hide binary rounding noise, so 0.1 is written as "0.1". A
            // value of 1e15 lands here and becomes "1e+15".
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        case Kind::Bool: return std::get<bool>(v_) ? "1" : "0";
        default: return {};
    }
}

std::optional<Date> Value::asDate() const {
    if (isDate()) return std::get<Date>(v_);
    if (isString()) return parseIsoString(std::get<std::string>(v_));
    return std::nullopt;
}

const Data& Value::asData() const { return isData() ? std::get<Data>(v_) : kEmptyData; }

// The reference points into the shared container, so it must not be kept past the values that hold
// that container.
const Array& Value::asArray() const {
    return isArray() ? *std::get<std::shared_ptr<Array>>(v_) : kEmptyArray;
}

const Dictionary& Value::asDictionary() const {
    return isDictionary() ? *std::get<std::shared_ptr<Dictionary>>(v_) : kEmptyDictionary;
}

ObjectPtr Value::asObject() const { return isObject() ? std::get<ObjectPtr>(v_) : nullptr; }

Array& Value::mutableArray() {
    // A value of any other kind, not just null, is replaced by an empty array and its content is
    // lost.
    if (!isArray()) v_ = std::make_shared<Array>();
    auto& p = std::get<std::shared_ptr<Array>>(v_);
    // Another Value holds the same array, so it is cloned before the caller can change it. The
    // clone is shallow: nested containers stay shared until they are reached through their own
    // mutable access.
    if (p.use_count() > 1) p = std::make_shared<Array>(*p);
    return *p;
}

Dictionary& Value::mutableDictionary() {
    if (!isDictionary()) v_ = std::make_shared<Dictionary>();
    auto& p = std::get<std::shared_ptr<Dictionary>>(v_);
    // Same copy on write as in mutableArray(): the other holders keep the dictionary as it was.
    if (p.use_count() > 1) p = std::make_shared<Dictionary>(*p);
    return *p;
}

// A value that is not a dictionary acts as an empty one, so a chained lookup through a missing
// level ends in null.
const Value& Value::operator[](const std::string& key) const { return asDictionary()[key]; }

const Value& Value::at(size_t index) const {
    const Array& a = asArray();
    return index < a.size() ? a[index] : kNull;
}

bool Value::operator==(const Value& other) const {
    // Int and double compare by numeric value, so 1 equals 1.0. A bool is left out and equals only
    // another bool, so true differs from 1.
    if (isNumber() && other.isNumber() && !isBool() && !other.isBool()) {
        // Two ints are compared as integers because doubles would merge neighbours above 2^53.
        if (isInt() && other.isInt()) return asInt() == other.asInt();
        return asDouble() == other.asDouble();
    }
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::Null: return true;
        case Kind::Bool: return asBool() == other.asBool();
        case Kind::String: return std::get<std::string>(v_) == std::get<std::string>(other.v_);
        case Kind::Date: return std::get<Date>(v_) == std::get<Date>(other.v_);
        case Kind::Data: return asData() == other.asData();
        case Kind::Array: return asArray() == other.asArray();
        case Kind::Dictionary: return asDictionary() == other.asDictionary();
        case Kind::Object: {
            auto a = asObject();
            auto b = other.asObject();
            // Without two objects to compare, the values are equal only if both pointers are null.
            if (!a || !b) return a == b;
            return a->isEqualTo(*b);
        }
        default: return false;
    }
}

const Value& Value::null() { return kNull; }

nlohmann::ordered_json Value::toJson() const {
    using J = nlohmann::ordered_json;
    switch (kind()) {
        case Kind::Null: return nullptr;
        case Kind::Bool: return std::get<bool>(v_);
        case Kind::Int: return std::get<int64_t>(v_);
        case Kind::Double: return std::get<double>(v_);
        case Kind::String: return std::get<std::string>(v_);
        // The "__type" tag is what valueOfCheckedJson() looks for when it restores a date or
        // bytes.
        case Kind::Date: return J{{"__type", "Date"}, {"iso", isoString(std::get<Date>(v_))}};
        case Kind::Data: return J{{"__type", "Bytes"}, {"base64", base64::encode(asData())}};
        case Kind::Array: {
            J out = J::array();
            for (const auto& v : asArray()) out.push_back(v.toJson());
            return out;
        }
        case Kind::Dictionary: {
            J out = J::object();
            for (const auto& [k, v] : asDictionary()) out[k] = v.toJson();
            return out;
        }
        case Kind::Object: {
            auto o = asObject();
            return o ? o->jsonValue() : J(nullptr);
        }
    }
    return nullptr;
}

namespace {

using OrderedJson = nlohmann::ordered_json;

// Outside JSON is read only this many levels deep (as the backend takes requests): deeper input
// yields null from fromJson and nothing from parseJson, without recursing into it.
constexpr int kMaxJsonDepth = 64;

// Recurses once per level: only called on a tree already known to be within the depth limit.
Value valueOfCheckedJson(const OrderedJson& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::null: return Value();
        case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer: return Value(json.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: return Value(static_cast<int64_t>(json.get<uint64_t>()));
        case nlohmann::json::value_t::number_float: return Value(json.get<double>());
        case nlohmann::json::value_t::string: return Value(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            Array a;
            a.reserve(json.size());
            for (const auto& item : json) a.push_back(valueOfCheckedJson(item));
            return Value(std::move(a));
        }
        case nlohmann::json::value_t::object: {
            // A tagged object becomes a date or bytes only if its payload is a string that
            // decodes. Otherwise it falls through and stays a plain dictionary, tag included, so
            // {"__type":"Date","iso":"soon"} keeps both keys.
            auto type = json.find("__type");
            if (type != json.end() && type->is_string()) {
                // contains() must come first, since operator[] on a const JSON object requires the
                // key to exist.
                if (*type == "Date" && json.contains("iso") && json["iso"].is_string()) {
                    if (auto d = parseIsoString(json["iso"].get<std::string>())) return Value(*d);
                } else if (*type == "Bytes" && json.contains("base64") && json["base64"].is_string()) {
                    if (auto d = base64::decode(json["base64"].get<std::string>())) return Value(std::move(*d));
                }
            }
            Dictionary d;
            for (auto it = json.begin(); it != json.end(); ++it) d.set(it.key(), valueOfCheckedJson(it.value()));
            return Value(std::move(d));
        }
        default: return Value();
    }
}

}  // namespace

Value Value::fromJson(const nlohmann::ordered_json& json) {
    if (!jsonWithinDepth(json, kMaxJsonDepth)) return Value();
    return valueOfCheckedJson(json);
}

std::optional<Value> Value::parseJson(const std::string& text) {
    // The text is measured before parsing, so overly deep input does not reach the parser.
    if (!jsonTextWithinDepth(text, kMaxJsonDepth)) return std::nullopt;
    // The last argument turns exceptions off; malformed text comes back as a discarded value. The
    // text "null" is valid and gives a null Value, not an empty optional.
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return fromJson(json);
}

std::string isoString(Date d) {
    // Rounding down keeps the milliseconds positive before 1970: -0.25 splits into -1 and 750,
    // written as 23:59:59.750 on the last day of 1969.
    double whole = std::floor(d.seconds);
    int millis = static_cast<int>(std::llround((d.seconds - whole) * 1000));
    // Rounding can reach a full second: 0.9996 gives 1000 milliseconds, which must carry over to
    // print as 01.000 and not as a four-digit fraction.
    if (millis >= 1000) {
        whole += 1;
        millis -= 1000;
    }
    time_t t = static_cast<time_t>(whole);
    struct tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

std::optional<Date> parseIsoString(const std::string& text) {
    int y, mo, da, h, mi;
    double s;
    // All six fields are needed, so a date without a time gives nothing. The seconds are read as a
    // double to take in the fraction.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &y, &mo, &da, &h, &mi, &s) != 6) return std::nullopt;
    // Seconds may run up to just below 61 to admit a leap second; 23:59:60 then gives the
    // following midnight.
    if (mo < 1 || mo > 12 || da < 1 || da > 31 || h > 23 || mi > 59 || s < 0 || s >= 61) return std::nullopt;
    struct tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = da;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // Seconds stay out of the calendar conversion, which takes whole numbers only, and are added
    // at the end with their fraction.
    tm.tm_sec = 0;
    // timegm() reads the fields as UTC, so the device's zone has no effect.
    time_t t = timegm(&tm);
    return Date{static_cast<double>(t) + s};
}

}  // namespace fnd
