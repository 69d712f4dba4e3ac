#include "platform/backend/protocol/SharedRecords.h"

#include <bit>
#include <cstdint>

#include "platform/backend/protocol/JsonWriter.h"
#include "platform/backend/protocol/StoredJsonReader.h"

namespace backend {

namespace {

// A quiet NaN with a tag in the high bits of its payload, the index in the low 40.
constexpr uint64_t kMarkerTag = 0x7FFB'5E00'0000'0000ull;
constexpr uint64_t kTagMask = 0xFFFF'FF00'0000'0000ull;

}  // namespace

Json SharedRecords::marker(size_t index) {
    return Json(std::bit_cast<double>(kMarkerTag | (uint64_t(index) & kMaxIndex)));
}

std::optional<size_t> SharedRecords::markerIndex(const Json& value) {
    if (!value.is_number_float()) return std::nullopt;
    const auto bits = std::bit_cast<uint64_t>(value.get_ref<const Json::number_float_t&>());
    if ((bits & kTagMask) != kMarkerTag) return std::nullopt;
    return size_t(bits & kMaxIndex);
}

SharedRecords::~SharedRecords() {
    // The library frees a container by first moving all its values to a list of its own; a
    // record's entries are freed here in place, so that list is only made for the records'
    // nested containers.
    for (auto& record : records_)
        if (record.is_object()) record.get_ref<Json::object_t&>().clear();
}

size_t SharedRecords::add(Json record) {
    records_.push_back(std::move(record));
    texts_.emplace_back();
    return records_.size() - 1;
}

size_t SharedRecords::addText(std::string text) {
    records_.emplace_back();
    texts_.push_back(std::move(text));
    return records_.size() - 1;
}

Json SharedRecords::tree(size_t index) const {
    if (const auto* text = textAt(index)) return readStoredJson(*text);
    return records_[index];
}

namespace {

Json copyExpanded(const SharedRecords& shared, const Json& node, std::optional<size_t> holder) {
    if (auto index = SharedRecords::markerIndex(node)) {
        if (!shared.valid(*index, holder)) return Json();
        if (shared.textAt(*index)) return shared.tree(*index);
        return copyExpanded(shared, shared.at(*index), *index);
    }
    if (node.is_object()) {
        Json out = Json::object();
        auto& list = out.get_ref<Json::object_t&>();
        const auto& from = node.get_ref<const Json::object_t&>();
        list.reserve(from.size());
        // The keys are distinct already: no look-ups.
        for (const auto& [key, value] : from) list.emplace_back(key, copyExpanded(shared, value, holder));
        return out;
    }
    if (node.is_array()) {
        Json out = Json::array();
        auto& list = out.get_ref<Json::array_t&>();
        list.reserve(node.size());
        for (const auto& value : node) list.push_back(copyExpanded(shared, value, holder));
        return out;
    }
    return node;
}

}  // namespace

Json SharedRecords::expanded(const Json& tree) const { return copyExpanded(*this, tree, std::nullopt); }

void SharedRecords::expand(Json& tree) const {
    if (auto index = markerIndex(tree)) {
        if (!valid(*index)) tree = Json();
        else if (textAt(*index)) tree = this->tree(*index);
        else tree = copyExpanded(*this, records_[*index], *index);
        return;
    }
    if (tree.is_object()) {
        for (auto& [key, value] : tree.get_ref<Json::object_t&>()) expand(value);
    } else if (tree.is_array()) {
        for (auto& value : tree) expand(value);
    }
}

namespace {

// Writes a tree whose places may hold markers; each record's text is made the first time a
// place shows it and copied into the later ones.
class MarkedWriter {
public:
    MarkedWriter(const SharedRecords& shared, std::string& out)
        : shared_(shared), out_(out), writer_(out), texts_(shared.size()), made_(shared.size()) {}

    void value(const Json& node, std::optional<size_t> holder) {
        if (auto index = SharedRecords::markerIndex(node)) {
            if (!shared_.valid(*index, holder)) {
                out_ += "null";
            } else if (const auto* text = shared_.textAt(*index)) {
                out_ += *text;
            } else if (made_[*index]) {
                out_ += texts_[*index];
            } else {
                // Written in place the first time, and kept for the other places.
                const size_t start = out_.size();
                value(shared_.at(*index), *index);
                texts_[*index].assign(out_, start, std::string::npos);
                made_[*index] = true;
            }
            return;
        }
        if (node.is_object() && !node.empty()) {
            out_ += '{';
            bool first = true;
            for (const auto& [key, item] : node.get_ref<const Json::object_t&>()) {
                if (!first) out_ += ',';
                first = false;
                writer_.string(key);
                out_ += ':';
                value(item, holder);
            }
            out_ += '}';
            return;
        }
        if (node.is_array() && !node.empty()) {
            out_ += '[';
            bool first = true;
            for (const auto& item : node) {
                if (!first) out_ += ',';
                first = false;
                value(item, holder);
            }
            out_ += ']';
            return;
        }
        writer_.value(node);
    }

private:
    const SharedRecords& shared_;
    std::string& out_;
    JsonWriter writer_;
    std::vector<std::string> texts_;
    std::vector<bool> made_;
};

}  // namespace

namespace {

// The bytes of the records held as text that the places of `node` show (not looking inside
// records held as trees).
size_t textBytesShown(const SharedRecords& shared, const Json& node) {
    if (auto index = SharedRecords::markerIndex(node)) {
        const auto* text = shared.valid(*index) ? shared.textAt(*index) : nullptr;
        return text ? text->size() : 0;
    }
    size_t n = 0;
    if (node.is_object()) {
        for (const auto& [key, value] : node.get_ref<const Json::object_t&>())
            if (value.is_structured() || value.is_number_float()) n += textBytesShown(shared, value);
    } else if (node.is_array()) {
        for (const auto& value : node.get_ref<const Json::array_t&>()) n += textBytesShown(shared, value);
    }
    return n;
}

}  // namespace

void SharedRecords::write(const Json& tree, std::string& out) const {
    // A record's text may be written in thousands of places: room for them is made at once, so
    // a text of megabytes is not copied again and again into fresh memory as it grows.
    out.reserve(out.size() + textBytesShown(*this, tree) + 4096);
    MarkedWriter writer(*this, out);
    writer.value(tree, std::nullopt);
}

void writeJson(const Json& value, std::string& out) { JsonWriter(out).value(value); }

void writeJsonTexts(const std::vector<std::string>& texts, const std::vector<size_t>& at, std::string& out) {
    JsonWriter writer(out);
    out += '[';
    for (size_t i = 0; i < at.size(); ++i) {
        if (i > 0) out += ',';
        writer.string(texts[at[i]]);
    }
    out += ']';
}

}  // namespace backend
