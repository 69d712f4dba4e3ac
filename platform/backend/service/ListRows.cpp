/*
 * Packs list entries into one binary JSON value and reads them back in order. A row opens with a
 * tag byte: a pointer row goes on with two length-prefixed pieces, class name and object id, an
 * element row with one piece of text. Lengths are four bytes in the machine's own byte order. The
 * rows RowReader hands out are views into the value's bytes, so the value must outlive them
 * unchanged.
 */
#include "platform/backend/service/ListRows.h"

#include <cstring>

namespace backend::listrows {

namespace {

constexpr uint8_t kPointer = 1, kElement = 2;

}  // namespace

void Builder::piece(std::string_view bytes) {
    const auto n = uint32_t(bytes.size());
    const size_t at = bytes_.size();
    bytes_.resize(at + sizeof n + bytes.size());
    std::memcpy(bytes_.data() + at, &n, sizeof n);
    if (!bytes.empty()) std::memcpy(bytes_.data() + at + sizeof n, bytes.data(), bytes.size());
}

void Builder::pointer(std::string_view className, std::string_view objectId) {
    // One growth for the row's three parts: a list of likes is thousands of these.
    const auto classBytes = uint32_t(className.size()), idBytes = uint32_t(objectId.size());
    const size_t at = bytes_.size();
    // Tag, two lengths, two texts: class _User with a ten-letter id takes 1 + 8 + 5 + 10 = 24
    // bytes.
    bytes_.resize(at + 1 + 2 * sizeof(uint32_t) + className.size() + objectId.size());
    uint8_t* p = bytes_.data() + at;
    *p++ = kPointer;
    std::memcpy(p, &classBytes, sizeof classBytes);
    p += sizeof classBytes;
    if (!className.empty()) std::memcpy(p, className.data(), className.size());
    p += className.size();
    std::memcpy(p, &idBytes, sizeof idBytes);
    p += sizeof idBytes;
    if (!objectId.empty()) std::memcpy(p, objectId.data(), objectId.size());
}

void Builder::element(std::string_view text) {
    bytes_.push_back(kElement);
    piece(text);
}

Json Builder::take() {
    Json out = Json::binary(std::move(bytes_));
    // A moved-from vector has no promised content; the clear makes the builder start its next list
    // empty.
    bytes_.clear();
    return out;
}

bool isRows(const Json& value) { return value.is_binary() && !value.get_binary().has_subtype(); }

RowReader::RowReader(const Json& value) {
    if (!isRows(value)) return;
    const auto& bytes = value.get_binary();
    at_ = reinterpret_cast<const char*>(bytes.data());
    end_ = at_ + bytes.size();
}

namespace {

// Only Builder writes these bytes; a short piece ends the reading all the same.
bool piece(const char*& at, const char* end, std::string_view& into) {
    uint32_t n = 0;
    // The length is compared with the bytes left, so a huge one cannot carry the pointer past the
    // end.
    if (size_t(end - at) < sizeof n) return false;
    std::memcpy(&n, at, sizeof n);
    at += sizeof n;
    if (size_t(end - at) < n) return false;
    into = std::string_view(at, n);
    at += n;
    return true;
}

}  // namespace

// at_ moves on only after a whole row was read. A cut-off row sets it to the end, so later calls
// return false too. A tag other than kPointer reads as an element.
bool RowReader::next(Row& row) {
    if (at_ == end_) return false;
    const char* at = at_;
    row = Row();
    row.pointer = uint8_t(*at++) == kPointer;
    if (!(row.pointer ? piece(at, end_, row.className) && piece(at, end_, row.objectId) : piece(at, end_, row.text))) {
        at_ = end_;
        return false;
    }
    at_ = at;
    return true;
}

size_t RowReader::count() const {
    // Counting runs on a copy, which leaves this reader where it was.
    RowReader copy = *this;
    size_t n = 0;
    Row row;
    while (copy.next(row)) ++n;
    return n;
}

std::vector<Row> rows(const Json& value) {
    std::vector<Row> out;
    RowReader reader(value);
    Row row;
    while (reader.next(row)) out.push_back(row);
    return out;
}

}  // namespace backend::listrows
