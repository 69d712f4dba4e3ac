#include "platform/backend/service/ListRows.h"

#include <cstring>

namespace backend::listrows {

namespace {

constexpr uint8_t kPointer = 1, kElement = 2;

}  // namespace

void Builder::piece(std::string_view bytes) {
    const auto n = uint32_t(bytes.size());
    const auto* at = reinterpret_cast<const uint8_t*>(&n);
    bytes_.insert(bytes_.end(), at, at + sizeof n);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void Builder::pointer(std::string_view className, std::string_view objectId) {
    bytes_.push_back(kPointer);
    piece(className);
    piece(objectId);
}

void Builder::element(std::string_view text) {
    bytes_.push_back(kElement);
    piece(text);
}

Json Builder::take() {
    Json out = Json::binary(std::move(bytes_));
    bytes_.clear();
    return out;
}

bool isRows(const Json& value) { return value.is_binary() && !value.get_binary().has_subtype(); }

std::vector<Row> rows(const Json& value) {
    std::vector<Row> out;
    if (!isRows(value)) return out;
    const auto& bytes = value.get_binary();
    const char* at = reinterpret_cast<const char*>(bytes.data());
    const char* end = at + bytes.size();
    // Only Builder writes these bytes; a short piece ends the reading all the same.
    auto piece = [&](std::string_view& into) {
        uint32_t n = 0;
        if (size_t(end - at) < sizeof n) return false;
        std::memcpy(&n, at, sizeof n);
        at += sizeof n;
        if (size_t(end - at) < n) return false;
        into = std::string_view(at, n);
        at += n;
        return true;
    };
    while (at < end) {
        Row row;
        const auto kind = uint8_t(*at++);
        row.pointer = kind == kPointer;
        const bool read = row.pointer ? piece(row.className) && piece(row.objectId) : piece(row.text);
        if (!read) break;
        out.push_back(row);
    }
    return out;
}

}  // namespace backend::listrows
