/*
 * Packs the rows of a list into one run of bytes and reads them back. Builder appends rows and
 * take hands them over as a binary JSON value; RowReader, rows and countWhole all read through
 * readRow and piece, which check each length against the bytes left. A Row holds views, so the
 * value or bytes it was read from must outlive it unchanged.
 */
#include "platform/backend/service/records/ListRows.h"

#include <cstring>

namespace backend::listrows {

namespace {

constexpr char kPointer = 'p', kElement = 'e';
// Longer than any length a value can have: more digits are not a length.
constexpr size_t kMaxDigits = 10;

// Writes the number backwards from end and returns where it starts. The do loop gives "0" for
// zero, so an empty text still has a length.
char* digits(size_t n, char* end) {
    char* at = end;
    do {
        *--at = char('0' + n % 10);
        n /= 10;
    } while (n);
    return at;
}

// Only Builder and the store's triggers write these bytes; anything else ends the reading.
bool piece(const char*& at, const char* end, std::string_view& into) {
    size_t n = 0, count = 0;
    while (at != end && *at >= '0' && *at <= '9') {
        if (++count > kMaxDigits) return false;
        n = n * 10 + size_t(*at++ - '0');
    }
    if (count == 0 || at == end || *at != ':') return false;
    ++at;
    // Compared as a count, so a length that is too large never forms a pointer past the end.
    if (size_t(end - at) < n) return false;
    into = std::string_view(at, n);
    at += n;
    return true;
}

bool readRow(const char*& at, const char* end, Row& row) {
    if (at == end) return false;
    row = Row();
    const char kind = *at++;
    if (kind == kPointer) {
        row.pointer = true;
        return piece(at, end, row.className) && piece(at, end, row.objectId);
    }
    return kind == kElement && piece(at, end, row.text);
}

}  // namespace

// "_User" becomes "5:_User". The buffer's 24 bytes hold the 20 digits a 64-bit size can have.
void Builder::piece(std::string_view bytes) {
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* start = digits(bytes.size(), end);
    const size_t at = bytes_.size(), lengthBytes = size_t(end - start);
    bytes_.resize(at + lengthBytes + 1 + bytes.size());
    uint8_t* p = bytes_.data() + at;
    std::memcpy(p, start, lengthBytes);
    p[lengthBytes] = ':';
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(p + lengthBytes + 1, bytes.data(), bytes.size());
}

void Builder::pointer(std::string_view className, std::string_view objectId) {
    bytes_.push_back(uint8_t(kPointer));
    piece(className);
    piece(objectId);
}

void Builder::element(std::string_view text) {
    bytes_.push_back(uint8_t(kElement));
    piece(text);
}

Json Builder::take() {
    Json out = Json::binary(std::move(bytes_));
    bytes_.clear();
    return out;
}

bool isRows(const Json& value) { return value.is_binary() && !value.get_binary().has_subtype(); }

std::optional<size_t> countWhole(std::string_view bytes) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    size_t n = 0;
    Row row;
    while (at != end) {
        if (!readRow(at, end, row)) return std::nullopt;
        ++n;
    }
    return n;
}

RowReader::RowReader(const Json& value) {
    if (!isRows(value)) return;
    const auto& bytes = value.get_binary();
    at_ = reinterpret_cast<const char*>(bytes.data());
    end_ = at_ + bytes.size();
}

bool RowReader::next(Row& row) {
    if (at_ == end_) return false;
    // The reader moves on only past a whole row; a broken one sends it to the end, so later calls
    // return false too.
    const char* at = at_;
    if (!readRow(at, end_, row)) {
        at_ = end_;
        return false;
    }
    at_ = at;
    return true;
}

size_t RowReader::count() const {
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
