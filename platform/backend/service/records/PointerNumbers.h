#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace backend {

// Numbers the distinct pointers an include step meets (a class and an id, as views the caller
// keeps alive while it numbers) 0, 1, 2… in the order first met: an open table probed by a
// hash of both texts, which allocates only when it grows, for the thousands of places a list
// of likes brings.
class PointerNumbers {
public:
    struct Key {
        std::string_view className, objectId;
    };

    // The number of the pointer, and whether it is met for the first time.
    std::pair<size_t, bool> number(std::string_view className, std::string_view objectId);
    const Key& key(size_t number) const { return keys_[number]; }
    size_t size() const { return keys_.size(); }

private:
    static uint64_t hash(std::string_view className, std::string_view objectId);
    void grow();
    std::vector<Key> keys_;
    std::vector<uint64_t> hashes_;  // of each key
    std::vector<uint32_t> slots_;   // a number + 1, or 0 when free; a power of two long
};

}  // namespace backend
