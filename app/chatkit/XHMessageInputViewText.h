#pragma once

#include <string>

// Two measures of the input bar's text.
namespace XHMessageInputViewText {

// The string without leading and trailing whitespace and line feeds.
std::string stringByTrimingWhitespace(const std::string& text);
// The number of parts the string splits into at "\n", plus one (so one line counts 2).
long numberOfLines(const std::string& text);

}  // namespace XHMessageInputViewText
