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

// Builds the tree from the library's event parser (which itself keeps no recursion), with a
// hash table of each open object's keys.
class TreeBuilder {
public:
    explicit TreeBuilder(const JsonParseLimits& limits) : limits_(limits) {}

    Json root;
    std::string error;

    bool null() { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool v) { return place(Json(v)) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)) != nullptr; }
    bool number_float(Json::number_float_t v, const std::string&) { return place(Json(v)) != nullptr; }
    // The lexer clears its token before the next one, so the text can be taken.
    bool string(std::string& v) { return place(Json(std::move(v))) != nullptr; }
    bool binary(Json::binary_t&) { return refuse("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        Frame& frame = frames_.back();
        auto& entries = entriesOf(*frame.container);
        auto [found, added] = frame.keys.try_emplace(k, entries.size());
        if (!added) {
            // A repeated key keeps its place and takes the new value.
            pending_ = &entries[found->second].second;
            *pending_ = Json();
            return true;
        }
        if (limits_.maxObjectKeys && entries.size() >= limits_.maxObjectKeys)
            return refuse("an object has more than " + std::to_string(limits_.maxObjectKeys) + " keys");
        entries.emplace_back(std::move(k), Json());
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
        std::unordered_map<std::string, size_t> keys;  // objects only: key → its entry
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
    std::vector<Frame> frames_;
    Json* pending_ = nullptr;
    size_t values_ = 0;
};

}  // namespace

JsonParseResult parseJson(std::string_view text, const JsonParseLimits& limits) {
    TreeBuilder builder(limits);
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

}  // namespace backend
