#include "platform/backend/protocol/StoredJsonReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/backend/protocol/JsonTokens.h"

namespace backend {

namespace {

using ObjectEntries = std::vector<std::pair<const std::string, Json>>;

// The ordered map is a vector of pairs underneath: appending to it directly skips the scan
// its own insert makes for every key.
ObjectEntries& entriesOf(Json& object) { return static_cast<ObjectEntries&>(object.get_ref<Json::object_t&>()); }

// The list's keys are constant, so the list itself copies every value when it grows instead of
// moving it: a nested document would be copied whole again at each growth. Grown by hand here,
// the values move and only the keys are copied.
void appendEntry(ObjectEntries& list, std::string key, Json value) {
    if (list.size() == list.capacity()) {
        ObjectEntries grown;
        grown.reserve(std::max<size_t>(8, list.capacity() * 2));
        for (auto& [k, v] : list) grown.emplace_back(k, std::move(v));
        list.swap(grown);
    }
    list.emplace_back(std::move(key), std::move(value));
}

// Deeper text goes to the library's parser, which keeps no recursion.
constexpr int kMaxDepth = 256;
// Objects with more keys than this find repeated keys through a hash table.
constexpr size_t kScanKeys = 16;

class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool document(Json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

    // The entries of a document that is an object, appended to those `out` holds: repeated keys
    // are looked for among the appended ones only.
    bool fieldsInto(Json& out) {
        skipSpace();
        if (p_ == end_ || *p_ != '{') return false;
        if (!entries(out, 1, out.size())) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) { return jsontokens::literal(p_, end_, word); }

    bool value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = Json(std::move(text));
                return true;
            }
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        out = Json::object();
        return entries(out, depth, 0);
    }

    bool entries(Json& out, int depth, size_t from) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '{'
        auto& list = entriesOf(out);
        std::unordered_map<std::string_view, size_t> index;  // past kScanKeys only, on the keys in `list`
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            Json item;
            if (!value(item, depth)) return false;
            if (Json* existing = findKey(list, index, key, from)) {
                *existing = std::move(item);  // first place, last value
            } else {
                const auto* before = list.data();
                appendEntry(list, std::move(key), std::move(item));
                // The index views the keys where they are: a list that moved is indexed again.
                if (!index.empty() && list.data() == before) {
                    index.emplace(list.back().first, list.size() - 1);
                } else if (list.size() - from > kScanKeys) {
                    index.clear();
                    for (size_t i = from; i < list.size(); ++i) index.emplace(list[i].first, i);
                }
            }
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    static Json* findKey(ObjectEntries& entries, const std::unordered_map<std::string_view, size_t>& index,
                         const std::string& key, size_t from) {
        if (!index.empty()) {
            auto it = index.find(key);
            return it == index.end() ? nullptr : &entries[it->second].second;
        }
        for (size_t i = from; i < entries.size(); ++i)
            if (entries[i].first == key) return &entries[i].second;
        return nullptr;
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '['
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            items.emplace_back();
            if (!value(items.back(), depth)) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return true;
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u"; -1 when they are not.
    int codeUnit() {
        if (end_ - p_ < 4) return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hexDigit(p_[i]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        p_ += 4;
        return v;
    }

    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    bool string(std::string& out) {
        ++p_;  // '"'
        for (;;) {
            // A run of plain ASCII goes in at once.
            const char* run = p_;
            while (p_ != end_) {
                auto b = static_cast<unsigned char>(*p_);
                if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
                ++p_;
            }
            out.append(run, size_t(p_ - run));
            if (p_ == end_) return false;
            auto b = static_cast<unsigned char>(*p_);
            if (b == '"') {
                ++p_;
                return true;
            }
            if (b < 0x20) return false;  // a control character must be escaped
            if (b >= 0x80) {
                size_t n = jsontokens::utf8Length(p_, end_);
                if (n == 0) return false;
                out.append(p_, n);
                p_ += n;
                continue;
            }
            if (!escape(out)) return false;
        }
    }

    bool escape(std::string& out) {
        ++p_;  // '\\'
        if (p_ == end_) return false;
        char c = *p_++;
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        int unit = codeUnit();
        if (unit < 0) return false;
        uint32_t cp = uint32_t(unit);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            int low = codeUnit();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }

    bool number(Json& out) {
        jsontokens::Number n;
        if (!jsontokens::number(p_, end_, n)) return false;
        const char* start = n.text.data();
        const bool negative = n.negative, integral = n.integral;
        if (integral) {
            // As the library: signed when negative, unsigned otherwise, a double past either.
            if (negative) {
                int64_t v = 0;
                auto [at, ec] = std::from_chars(start, p_, v);
                if (ec == std::errc() && at == p_) {
                    out = Json(Json::number_integer_t(v));
                    return true;
                }
            } else {
                uint64_t v = 0;
                auto [at, ec] = std::from_chars(start, p_, v);
                if (ec == std::errc() && at == p_) {
                    out = Json(Json::number_unsigned_t(v));
                    return true;
                }
            }
        }
        // strtod needs a terminated text; numbers are short.
        std::string token(start, p_);
        char* parsedEnd = nullptr;
        double v = std::strtod(token.c_str(), &parsedEnd);
        // The library refuses a number too large for a double.
        if (parsedEnd != token.c_str() + token.size() || !std::isfinite(v)) return false;
        out = Json(Json::number_float_t(v));
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<Json> readStoredJsonFast(std::string_view text) {
    Json out;
    Reader reader(text);
    if (!reader.document(out)) return std::nullopt;
    return out;
}

Json readStoredJson(std::string_view text) {
    if (auto fast = readStoredJsonFast(text)) return std::move(*fast);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

void appendStoredFields(std::string_view text, Json& object) {
    const size_t before = object.size();
    Reader reader(text);
    if (reader.fieldsInto(object)) return;
    auto& entries = entriesOf(object);
    while (entries.size() > before) entries.pop_back();
    // Whatever the library makes of it: an object's entries as they come, anything else none.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!parsed.is_object()) return;
    auto& from = entriesOf(parsed);
    entries.reserve(before + from.size());
    for (auto& [key, value] : from) entries.emplace_back(key, std::move(value));
}

}  // namespace backend
