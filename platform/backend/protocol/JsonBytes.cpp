/*
 * Measures JSON trees by estimate or exact count without building their text. jsonTextBytes adds a
 * fixed allowance per value and hands markers to a callback; expandedTextBytes supplies that
 * callback, so a shared record counts at each place showing it. heldBytes walks the same shape
 * adding up heap blocks, and writtenBytes runs the library's serializer into a sink that keeps
 * only the length. Both tree walks recurse once per nesting level, so stack use follows the depth
 * of the input.
 */
#include "platform/backend/protocol/JsonBytes.h"

#include <memory>
#include <optional>

namespace backend {

size_t jsonTextBytes(const Json& value, const std::function<size_t(size_t)>& markerBytes) {
    switch (value.type()) {
        case Json::value_t::object: {
            size_t n = 2;
            // Each entry adds two quotes, a colon and a comma to its key: {"ab":true} counts 2 +
            // (2 + 4 + 5) = 13 for 11 real bytes.
            for (const auto& [key, item] : value.get_ref<const Json::object_t&>())
                n += key.size() + 4 + jsonTextBytes(item, markerBytes);
            return n;
        }
        case Json::value_t::array: {
            size_t n = 2;
            for (const auto& item : value.get_ref<const Json::array_t&>()) n += 1 + jsonTextBytes(item, markerBytes);
            return n;
        }
        case Json::value_t::string: return value.get_ref<const std::string&>().size() + 2;
        case Json::value_t::binary: return value.get_binary().size();
        case Json::value_t::number_float:
            // Markers are themselves floats, so they must be recognised before the plain float
            // allowance applies.
            if (auto index = SharedRecords::markerIndex(value)) return markerBytes ? markerBytes(*index) : 0;
            return 24;
        case Json::value_t::number_integer:
        // The longest 64-bit integers, signed or unsigned, take 20 characters.
        case Json::value_t::number_unsigned: return 20;
        default: return 5;
    }
}

namespace {
constexpr size_t kBlockBytes = 16;  // what the allocator adds to a block
// A string's own heap block: none while it sits in the string itself.
size_t textBlock(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 + kBlockBytes : 0; }
}  // namespace

size_t heldBytes(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            const auto& entries = value.get_ref<const Json::object_t&>();
            // Counts capacity, not size, since reserved slots hold memory too. The slots include
            // each child's own node, which is why the recursion adds only what hangs below it.
            size_t n = sizeof(Json::object_t) + entries.capacity() * sizeof(Json::object_t::value_type) + 2 * kBlockBytes;
            for (const auto& [key, item] : entries) n += textBlock(key) + heldBytes(item);
            return n;
        }
        case Json::value_t::array: {
            const auto& items = value.get_ref<const Json::array_t&>();
            size_t n = sizeof(Json::array_t) + items.capacity() * sizeof(Json) + 2 * kBlockBytes;
            for (const auto& item : items) n += heldBytes(item);
            return n;
        }
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return sizeof(std::string) + kBlockBytes + textBlock(text);
        }
        case Json::value_t::binary: return sizeof(Json::binary_t) + value.get_binary().capacity() + 2 * kBlockBytes;
        // Numbers, booleans and null live inside the node itself.
        default: return 0;
    }
}

size_t expandedTextBytes(const std::vector<Json>& records, const SharedRecords& shared) {
    // Each record's expanded size is found once; its markers name only later records, so
    // this ends, as deep as the include paths go.
    std::vector<std::optional<size_t>> sizes(shared.size());
    std::function<size_t(size_t, std::optional<size_t>)> sizeOf = [&](size_t index, std::optional<size_t> holder) -> size_t {
        if (!shared.valid(index, holder)) return 4;  // written as null
        if (sizes[index]) return *sizes[index];
        size_t n = 0;
        if (const auto* text = shared.textAt(index)) n = text->size();
        else n = jsonTextBytes(shared.at(index), [&](size_t inner) { return sizeOf(inner, index); });
        // Remembered before returning, so a record shown in many places is walked only once.
        sizes[index] = n;
        return n;
    };
    size_t total = 2;
    for (const auto& record : records)
        total += 1 + jsonTextBytes(record, [&](size_t index) { return sizeOf(index, std::nullopt); });
    return total;
}

namespace {

// Counts what the writer writes, keeping none of it.
class Counter : public nlohmann::detail::output_adapter_protocol<char> {
public:
    void write_character(char) override { ++bytes; }
    void write_characters(const char*, std::size_t length) override { bytes += length; }
    size_t bytes = 0;
};

}  // namespace

size_t writtenBytes(const Json& value) {
    auto counter = std::make_shared<Counter>();
    // Replacing invalid UTF-8 keeps the count going where strict handling would throw; this and
    // the dump arguments must match JsonWriter's for the length to be exact.
    nlohmann::detail::serializer<Json> writer(counter, ' ', nlohmann::detail::error_handler_t::replace);
    writer.dump(value, false, false, 0);
    return counter->bytes;
}

}  // namespace backend
