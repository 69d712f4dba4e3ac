/*
 * Trims the input bar's text and counts its lines by looking at single ASCII bytes, so multi-byte
 * UTF-8 characters pass through whole.
 */
#include "app/chatkit/XHMessageInputViewText.h"

#include <algorithm>

namespace XHMessageInputViewText {

namespace {
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::string stringByTrimingWhitespace(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

long numberOfLines(const std::string& text) {
    // "a\nb" holds one line feed and gives 3; an empty string gives 2.
    return static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 2;
}

}  // namespace XHMessageInputViewText
