#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/protocol/Message.h"

namespace backend {

// Whether a stored text is already the text the writer (Json::dump without indent) makes of
// the value the parser reads from it, so it can be sent as it is: no space, strings in valid
// UTF-8 escaped only as the writer escapes them, numbers spelt as the writer spells them, no
// key repeated in any object. Anything else (including text nested past a fixed depth) is not.
struct WrittenObject {
    std::string_view entries;  // the text between the braces
    bool listAtTop = false;    // some entry's value is an array
};

class WrittenJsonChecker {
public:
    // The object `text` is, when it is written as the writer writes it and none of its own
    // keys is one of `reserved`.
    std::optional<WrittenObject> object(std::string_view text, const std::vector<std::string_view>& reserved);

private:
    std::vector<std::string_view> keys_;  // of the objects being read, innermost last
    std::string number_;                  // a number written again, to compare
};

bool isValidUtf8(std::string_view text);

}  // namespace backend
