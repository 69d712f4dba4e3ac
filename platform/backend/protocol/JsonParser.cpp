#include "platform/backend/protocol/JsonParser.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backend {

namespace {

using ObjectEntries = std::vector<std::pair<const std::string, Json>>;

// The ordered map is a vector of pairs underneath: appending to it directly skips the scan
// its own insert makes for every new key.
ObjectEntries& entriesOf(Json& object) { return static_cast<ObjectEntries&>(object.get_ref<Json::object_t&>()); }

// A string value taken out of a text before the library's parser read it, and its place among
// the text's strings (keys included, in the order they come).
struct TakenString {
    size_t ordinal;
    std::string text;
};

// An object's keys up to this many are found by comparing them one by one; past it, in a hash
// table, so a text of many keys is still read in linear time.
constexpr size_t kScannedKeys = 32;

// Builds the tree from the library's event parser (which itself keeps no recursion), finding
// each open object's keys as kScannedKeys says.
class TreeBuilder {
public:
    explicit TreeBuilder(const JsonParseLimits& limits, std::vector<TakenString>* taken = nullptr)
        : limits_(limits), taken_(taken) {}

    Json root;
    std::string error;

    bool null() { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool v) { return place(Json(v)) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)) != nullptr; }
    bool number_float(Json::number_float_t v, const std::string&) { return place(Json(v)) != nullptr; }
    // The lexer clears its token before the next one, so the text can be taken; a string taken
    // out of the text beforehand comes back at its place.
    bool string(std::string& v) {
        if (taken_ && next_ < taken_->size() && (*taken_)[next_].ordinal == strings_) v = std::move((*taken_)[next_++].text);
        ++strings_;
        return place(Json(std::move(v))) != nullptr;
    }
    bool binary(Json::binary_t&) { return refuse("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        ++strings_;
        Frame& frame = frames_.back();
        auto& entries = entriesOf(*frame.container);
        if (auto found = frame.find(entries, k)) {
            // A repeated key keeps its place and takes the new value.
            pending_ = &entries[*found].second;
            *pending_ = Json();
            return true;
        }
        if (limits_.maxObjectKeys && entries.size() >= limits_.maxObjectKeys)
            return refuse("an object has more than " + std::to_string(limits_.maxObjectKeys) + " keys");
        entries.emplace_back(std::move(k), Json());
        frame.added(entries);
        pending_ = &entries.back().second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (error.empty()) error = e.what();
        return false;
    }

private:
    struct Frame {
        Json* container;
        // Objects only, once they hold more than kScannedKeys: key → its entry. The keys of a
        // smaller object are compared in place, which costs less than a table made for each.
        std::unordered_map<std::string, size_t> keys;

        std::optional<size_t> find(const ObjectEntries& entries, const std::string& key) const {
            if (entries.size() <= kScannedKeys) {
                for (size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].first == key) return i;
                return std::nullopt;
            }
            auto it = keys.find(key);
            return it == keys.end() ? std::nullopt : std::optional<size_t>(it->second);
        }
        // After a new key was appended.
        void added(const ObjectEntries& entries) {
            if (entries.size() <= kScannedKeys) return;
            if (entries.size() == kScannedKeys + 1) {
                keys.reserve(2 * entries.size());
                for (size_t i = 0; i < entries.size(); ++i) keys.emplace(entries[i].first, i);
                return;
            }
            keys.emplace(entries.back().first, entries.size() - 1);
        }
    };

    bool refuse(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    // Puts a value where the text has it: the root, the next array element or the value of the
    // key just read. Nothing when a limit is passed.
    Json* place(Json value) {
        if (limits_.maxValues && ++values_ > limits_.maxValues) {
            refuse("more than " + std::to_string(limits_.maxValues) + " values");
            return nullptr;
        }
        if (frames_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& container = *frames_.back().container;
        if (container.is_array()) {
            auto& array = container.get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        Json* slot = pending_;
        pending_ = nullptr;
        *slot = std::move(value);
        return slot;
    }

    bool open(Json empty) {
        if (limits_.maxDepth > 0 && int(frames_.size()) >= limits_.maxDepth)
            return refuse("nested more than " + std::to_string(limits_.maxDepth) + " levels deep");
        // Elements of an open container stay put: its parent takes nothing new until it closes.
        Json* container = place(std::move(empty));
        if (!container) return false;
        frames_.push_back(Frame{container, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    const JsonParseLimits& limits_;
    std::vector<TakenString>* taken_;
    size_t next_ = 0;     // the next of taken_ to come back
    size_t strings_ = 0;  // strings read so far, keys included
    std::vector<Frame> frames_;
    Json* pending_ = nullptr;
    size_t values_ = 0;
};

// Strings this long of printable ASCII without escapes (base64 above all) are taken out of a
// text before the library's parser reads it: its lexer copies each character of a string into
// two buffers grown by doubling (the token and the context of an error), up to four times the
// string's size besides the text.
constexpr size_t kLongString = 32 * 1024;

struct Span {
    size_t ordinal;     // among the text's strings, keys included
    size_t begin, end;  // the characters between the quotes
};

// The long plain string values of the text. A text that is not JSON may give any: its parse
// fails all the same, since what is taken out was a well-formed string.
std::vector<Span> longStrings(std::string_view text) {
    std::vector<Span> found;
    size_t ordinal = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('"', at);
        if (open == std::string_view::npos) break;
        size_t close = open + 1;
        bool plain = true;
        while (close < text.size() && text[close] != '"') {
            const auto c = static_cast<unsigned char>(text[close]);
            if (c == '\\') {
                plain = false;
                ++close;
            } else if (c < 0x20 || c >= 0x7f) {
                plain = false;
            }
            ++close;
        }
        if (close >= text.size()) break;  // unterminated: the parser says so
        size_t after = close + 1;
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\n' || text[after] == '\r'))
            ++after;
        const bool isKey = after < text.size() && text[after] == ':';
        if (plain && !isKey && close - (open + 1) >= kLongString) found.push_back({ordinal, open + 1, close});
        ++ordinal;
        at = close + 1;
    }
    return found;
}

JsonParseResult parseWith(std::string_view text, const JsonParseLimits& limits, std::vector<TakenString>* taken) {
    TreeBuilder builder(limits, taken);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        // The event parser reports through parse_error; this is only a guard.
        if (builder.error.empty()) builder.error = e.what();
    }
    JsonParseResult result;
    if (!parsed || !builder.error.empty()) {
        result.error = builder.error.empty() ? "malformed JSON" : builder.error;
        return result;
    }
    result.value = std::move(builder.root);
    return result;
}

}  // namespace

JsonParseResult parseJsonTaking(std::string&& text, const JsonParseLimits& limits) {
    if (text.size() < kLongString) return parseJson(text, limits);
    const auto spans = longStrings(text);
    if (spans.empty()) return parseJson(text, limits);
    // The text without them (their quotes stay, empty), and each taken string on its own; the
    // longest becomes the text's own buffer, so nothing is held twice.
    size_t longest = 0, takenBytes = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        takenBytes += spans[i].end - spans[i].begin;
        if (spans[i].end - spans[i].begin > spans[longest].end - spans[longest].begin) longest = i;
    }
    std::vector<TakenString> taken;
    taken.reserve(spans.size());
    std::string rest;
    rest.reserve(text.size() - takenBytes);
    size_t at = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        rest.append(text, at, spans[i].begin - at);
        at = spans[i].end;
        taken.push_back({spans[i].ordinal, i == longest ? std::string() : text.substr(spans[i].begin, spans[i].end - spans[i].begin)});
    }
    rest.append(text, at, std::string::npos);
    const Span& kept = spans[longest];
    text.erase(0, kept.begin);
    text.resize(kept.end - kept.begin);
    taken[longest].text = std::move(text);
    return parseWith(rest, limits, &taken);
}

JsonParseResult parseJson(std::string_view text, const JsonParseLimits& limits) { return parseWith(text, limits, nullptr); }

}  // namespace backend

