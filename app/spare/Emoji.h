#pragma once

#include <string>
#include <vector>

// Emoji by code point.
class Emoji {
public:
    // The character of a code point from U+10000 to U+3FFFF (its four-byte UTF-8 form); any
    // other code point has no such form and answers the empty string.
    static std::string emojiWithCode(int code);
    // A new array with every emoji of the picker's selection, in its order.
    static std::vector<std::string> allEmoji();
};
