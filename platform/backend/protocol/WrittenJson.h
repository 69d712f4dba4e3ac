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

// A buffer values are written into as the writer writes them, its writer made once.
class WrittenText {
public:
    WrittenText();
    WrittenText(const WrittenText&) = delete;
    WrittenText& operator=(const WrittenText&) = delete;
    std::string& text() { return text_; }
    void value(const Json& value) { writer_.dump(value, false, false, 0); }

private:
    std::string text_;
    nlohmann::detail::serializer<Json> writer_;
};

bool isValidUtf8(std::string_view text);
// `text` (valid UTF-8) as the writer writes a string, quotes included, appended to `out`.
void appendWrittenString(std::string_view text, std::string& out);

}  // namespace backend
