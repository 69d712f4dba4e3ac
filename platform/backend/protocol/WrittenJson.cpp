/*
 * Decides, without building a tree, whether a JSON object's text is exactly what the writer would
 * produce, and hands back its entries as text if so. A recursive reader moves one pointer over the
 * text and refuses at the first byte the writer would have spelled differently; whitespace is
 * never skipped, so only compact text passes. Raw keys gather in a list used as a stack, on which
 * each object looks for repeats before dropping its own. The outermost object's keys stay there
 * for the comparison with the reserved names, so that comparison has to follow a successful read.
 * The UTF-8 check at the end stands apart and keeps no state.
 */
#include "platform/backend/protocol/WrittenJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/backend/protocol/JsonTokens.h"
#include "platform/backend/protocol/Message.h"
#include "platform/backend/protocol/SharedRecords.h"

namespace backend {

namespace {

// Deeper text is left to the readers that build trees.
constexpr int kMaxDepth = 64;
// Objects with more keys than this find repeated ones by sorting.
constexpr size_t kScanKeys = 16;

// Length and first byte tell most keys apart before their bytes are compared.
bool sameKey(std::string_view a, std::string_view b) { return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b)); }

// Capitals give -1 on purpose: the writer spells its hex digits in lower case.
int lowerHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Holds only references to the two buffers, so their capacity is reused from one text to the next,
// and views into the text, which must outlive the keys.
class Reader {
public:
    Reader(std::string_view text, std::vector<std::string_view>& keys, std::string& number)
        : p_(text.data()), end_(text.data() + text.size()), keys_(keys), number_(number) {}

    bool atEnd() const { return p_ == end_; }
    const char* at() const { return p_; }

    // The first byte alone picks the rule, and anything unexpected falls to number(). Nested
    // objects get a null flag, which also tells object() to drop their keys when it ends.
    bool value(int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(depth + 1, nullptr);
            case '[': return array(depth + 1);
            case '"': {
                std::string_view raw;
                return string(raw);
            }
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }

    // `top` (for the outermost object) learns whether an entry's value is an array.
    bool object(int depth, bool* listAtTop) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '{'
        // Keys from here up belong to this object. In {"a":{"b":1},"c":2} the inner object starts
        // at mark 1, pushes b and cuts back to 1, so the outer one compares just a and c.
        const size_t mark = keys_.size();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            std::string_view key;
            if (p_ == end_ || *p_ != '"' || !string(key)) return false;
            keys_.push_back(key);
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            if (listAtTop && p_ != end_ && *p_ == '[') *listAtTop = true;
            if (!value(depth)) return false;
            if (p_ == end_) return false;
            if (*p_ == ',') {
                // A key must follow, so {"a":1,} is refused on the next turn.
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            break;
        }
        // Written once, a text has one spelling: equal keys are equal texts.
        const bool distinct = distinctKeys(mark);
        if (!listAtTop) keys_.resize(mark);
        return distinct;
    }

private:
    // Up to 16 keys are compared pairwise, at most 120 comparisons and no allocation. Beyond that
    // a sorted copy puts equal keys side by side.
    bool distinctKeys(size_t mark) {
        const auto first = keys_.begin() + long(mark);
        if (keys_.size() - mark <= kScanKeys) {
            for (auto i = first; i != keys_.end(); ++i)
                for (auto j = first; j != i; ++j)
                    if (sameKey(*i, *j)) return false;
            return true;
        }
        std::vector<std::string_view> sorted(first, keys_.end());
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }

    bool array(int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '['
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!value(depth)) return false;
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

    bool literal(std::string_view word) { return jsontokens::literal(p_, end_, word); }

    // The text between the quotes, as it stands.
    bool string(std::string_view& raw) {
        const char* start = ++p_;  // '"'
        while (p_ != end_) {
            // Plain ASCII, the most of any text, in one tight loop.
            while (p_ != end_ && plain(static_cast<unsigned char>(*p_))) ++p_;
            if (p_ == end_) break;
            const auto b = static_cast<unsigned char>(*p_);
            if (b == '"') {
                raw = std::string_view(start, size_t(p_ - start));
                ++p_;
                return true;
            }
            // The writer escapes control characters, so a raw one cannot be its work.
            if (b < 0x20) return false;
            if (b >= 0x80) {
                const size_t n = jsontokens::utf8Length(p_, end_);
                // The writer replaces invalid UTF-8, so a malformed sequence refuses the text.
                if (n == 0) return false;
                p_ += n;
                continue;
            }
            if (b == '\\' && !escape()) return false;
            if (b != '\\') ++p_;
        }
        return false;
    }

    static bool plain(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

    // The escapes the writer makes: the short ones, and \u00xx (lower case) for the other
    // control characters.
    bool escape() {
        if (end_ - p_ < 2) return false;
        switch (p_[1]) {
            case '"':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't': p_ += 2; return true;
            case 'u': break;
            // Valid JSON may still end here: \/ is a legal escape, but the writer leaves a slash
            // bare.
            default: return false;
        }
        if (end_ - p_ < 6 || p_[2] != '0' || p_[3] != '0') return false;
        const int high = lowerHex(p_[4]), low = lowerHex(p_[5]);
        if (high < 0 || high > 1 || low < 0) return false;
        const int unit = high * 16 + low;
        if (unit == '\b' || unit == '\f' || unit == '\n' || unit == '\r' || unit == '\t') return false;
        p_ += 6;
        return true;
    }

    bool number() {
        jsontokens::Number n;
        if (!jsontokens::number(p_, end_, n)) return false;
        const std::string_view token = n.text;
        const bool negative = n.negative, integral = n.integral;
        if (integral) {
            // Read as the parser reads it (signed when negative, else unsigned) and written back
            // the same, except "-0" (written "0") and integers past both (read as doubles).
            if (token == "-0") return false;
            if (negative) {
                int64_t v = 0;
                auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
                return ec == std::errc() && end == p_;
            }
            // 18446744073709551615 still fits; one more is out of range and refuses the text.
            uint64_t v = 0;
            auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
            return ec == std::errc() && end == p_;
        }
        // A double is written by the writer's shortest spelling: compared with it.
        number_.assign(token);
        char* parsedEnd = nullptr;
        const double v = std::strtod(number_.c_str(), &parsedEnd);
        if (parsedEnd != number_.c_str() + number_.size() || !std::isfinite(v)) return false;
        // The buffer is reused for the rewritten number, which is safe because token views the
        // original text. For example 1.50 reads as 1.5, is written as 1.5 and so differs from the
        // token.
        number_.clear();
        writeJson(Json(v), number_);
        return number_ == token;
    }

    const char* p_;
    const char* end_;
    std::vector<std::string_view>& keys_;
    std::string& number_;
};

}  // namespace

std::optional<WrittenObject> WrittenJsonChecker::object(std::string_view text, const std::vector<std::string_view>& reserved) {
    // The reader steps over the opening brace without looking at it, so it is checked here; the
    // length check keeps the subtraction below from wrapping.
    if (text.size() < 2 || text.front() != '{') return std::nullopt;
    // Keys left by an earlier text, finished or refused, must go before this one is read.
    keys_.clear();
    Reader reader(text, keys_, number_);
    WrittenObject out;
    // Starting at depth 1 counts the outermost object towards the limit of 64. Bytes after its
    // closing brace refuse the text.
    if (!reader.object(1, &out.listAtTop) || !reader.atEnd()) return std::nullopt;
    // The outermost object's keys are left for this look.
    for (const auto& key : keys_)
        for (const auto& r : reserved)
            if (sameKey(key, r)) return std::nullopt;
    // The last byte is known to be the closing brace, so {"a":1} yields "a":1 and {} yields an
    // empty text.
    out.entries = text.substr(1, text.size() - 2);
    return out;
}

// ASCII bytes are passed singly, other sequences whole; an empty text is valid.
bool isValidUtf8(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const size_t n = jsontokens::utf8Length(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

}  // namespace backend
