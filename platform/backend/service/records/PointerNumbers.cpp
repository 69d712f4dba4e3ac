/*
 * Gives each distinct pair of texts a number through a hash table with linear probing. keys_ and
 * hashes_ grow in step, indexed by the number, while slots_ only refers to them, so a larger table
 * changes no number.
 */
#include "platform/backend/service/records/PointerNumbers.h"

#include <functional>

namespace backend {

uint64_t PointerNumbers::hash(std::string_view className, std::string_view objectId) {
    const uint64_t c = std::hash<std::string_view>()(className);
    const uint64_t i = std::hash<std::string_view>()(objectId);
    // Without the multiplier, a class and an id with the same text would cancel out to 0.
    return (c * 0x9e3779b97f4a7c15ull) ^ i;
}

void PointerNumbers::grow() {
    std::vector<uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (size_t n = 0; n < keys_.size(); ++n) {
        // The kept hashes place the keys anew without reading their texts.
        size_t at = size_t(hashes_[n]) & mask;
        while (slots[at]) at = (at + 1) & mask;
        slots[at] = uint32_t(n + 1);
    }
    slots_.swap(slots);
}

// With 64 slots and 32 keys held, (32 + 1) * 2 = 66 exceeds 64, so the next call doubles the table
// before it probes.
std::pair<size_t, bool> PointerNumbers::number(std::string_view className, std::string_view objectId) {
    // At most half full, so a probe always ends at a free slot.
    if ((keys_.size() + 1) * 2 > slots_.size()) grow();
    const uint64_t h = hash(className, objectId);
    const size_t mask = slots_.size() - 1;
    size_t at = size_t(h) & mask;
    while (const uint32_t held = slots_[at]) {
        const size_t n = held - 1;
        if (hashes_[n] == h && keys_[n].objectId == objectId && keys_[n].className == className) return {n, false};
        at = (at + 1) & mask;
    }
    slots_[at] = uint32_t(keys_.size() + 1);
    keys_.push_back({className, objectId});
    hashes_.push_back(h);
    return {keys_.size() - 1, true};
}

}  // namespace backend
