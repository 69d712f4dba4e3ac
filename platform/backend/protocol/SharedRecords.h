#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"

namespace backend {

// Records an answer shows in several places, each held once. A place that shows one holds a
// marker naming it by its index: a double that is not a number, its bits tagged and carrying
// the index. JSON text cannot spell one (no parser here takes NaN) and arithmetic never makes
// its bits (it gives the default NaN, or the bits of a NaN it was given), so nothing a client
// stored or sent is ever taken for one; and it is a plain value, made and freed without
// allocating. A record's own places may hold markers of records added after it (never of
// itself or of earlier ones), so expanding always ends.
class SharedRecords {
public:
    // The largest index a marker carries (far more records than an answer can hold).
    static constexpr size_t kMaxIndex = (size_t(1) << 40) - 1;
    static Json marker(size_t index);
    // The index a marker names; nothing for any other value.
    static std::optional<size_t> markerIndex(const Json& value);

    SharedRecords() = default;
    SharedRecords(SharedRecords&&) noexcept = default;
    SharedRecords& operator=(SharedRecords&&) noexcept = default;
    SharedRecords(const SharedRecords&) = default;
    SharedRecords& operator=(const SharedRecords&) = default;
    ~SharedRecords();

    size_t add(Json record);
    // A record held as the exact text the writer makes of it (which holds no markers): written
    // into the served text as it is, and read into a tree only by those who need one.
    size_t addText(std::string text);
    // A record being filled in while its own places are resolved (before the answer goes out);
    // null for a record held as text.
    Json& at(size_t index) { return records_[index]; }
    const Json& at(size_t index) const { return records_[index]; }
    // The text of a record held as text; null for the others.
    const std::string* textAt(size_t index) const { return texts_[index].empty() ? nullptr : &texts_[index]; }
    // The record as a tree, whichever way it is held.
    Json tree(size_t index) const;
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    // Whether `marker` may stand inside record `holder` (none: in the answer's own tree).
    bool valid(size_t index, std::optional<size_t> holder = std::nullopt) const {
        return index < records_.size() && (!holder || index > *holder);
    }

    // A copy of `tree` with each place showing its record, itself expanded; a marker that
    // names no record reads null.
    Json expanded(const Json& tree) const;
    // The same in place.
    void expand(Json& tree) const;
    // The JSON text of the expanded tree (as Json::dump without indent, invalid UTF-8
    // replaced), each record's text made once and written into every place that shows it.
    void write(const Json& tree, std::string& out) const;

private:
    std::vector<Json> records_;
    std::vector<std::string> texts_;  // of each record: empty when held as a tree
};

// JSON text as Json::dump without indent, invalid UTF-8 replaced, appended to `out`.
void writeJson(const Json& value, std::string& out);
// The same for an array of the texts of `texts` at `at`, in that order, without making it.
void writeJsonTexts(const std::vector<std::string>& texts, const std::vector<size_t>& at, std::string& out);

}  // namespace backend
