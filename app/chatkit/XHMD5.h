#pragma once

#include <optional>
#include <string>

// The MD5 text of a string: 32 upper-case hexadecimal digits of the digest of its UTF-8 bytes
// up to the first zero byte; nothing for an empty string.
std::optional<std::string> XHMD5Hash(const std::string& text);
