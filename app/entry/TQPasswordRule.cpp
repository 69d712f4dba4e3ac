#include "app/entry/TQPasswordRule.h"

namespace tq::entry {

bool isLongEnoughPassword(const std::string& password) {
    size_t characters = 0;
    for (unsigned char c : password)
        if ((c & 0xC0) != 0x80) ++characters;  // every byte but a continuation starts one
    return characters >= kMinimumPasswordLength;
}

}  // namespace tq::entry
