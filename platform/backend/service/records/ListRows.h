#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend/protocol/Message.h"

namespace backend::listrows {

// A list kept aside (RecordArrays) as read from its rows, before its elements are made into
// values: what a record found with an include of that list holds there until the include walk
// takes it, so that the pointers the walk replaces by markers are never built. It is a binary
// value without subtype, which no JSON text can spell and which is not a marker
// (SharedRecords), so nothing stored or sent is ever taken for one.
//
// Its bytes are the list's packed copy as the store keeps it beside the rows (RecordArrays),
// so that copy is taken as it is: each row a kind ('p' a pointer, 'e' an element's text), then
// each of its texts as its length in decimal digits, ':' and its bytes.
struct Row {
    bool pointer = false;  // a plain pointer by its class and id, else an element's JSON text
    std::string_view className, objectId, text;
};

class Builder {
public:
    void reserve(size_t bytes) { bytes_.reserve(bytes); }
    void pointer(std::string_view className, std::string_view objectId);
    void element(std::string_view text);
    Json take();

private:
    void piece(std::string_view bytes);
    std::vector<uint8_t> bytes_;
};

bool isRows(const Json& value);

// The number of rows in `bytes` when they are whole rows of this form, every byte used.
std::optional<size_t> countWhole(std::string_view bytes);

// The rows of such a value one by one, as views into its bytes (none for any other value); a
// piece cut short ends them.
class RowReader {
public:
    explicit RowReader(const Json& value);
    bool next(Row& row);
    size_t count() const;  // of the rows left, without reading them

private:
    const char* at_ = nullptr;
    const char* end_ = nullptr;
};

// All of them.
std::vector<Row> rows(const Json& value);

}  // namespace backend::listrows
