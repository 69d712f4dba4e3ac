#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace backendcli {

// Checks of what the operator types or names, made before anything changes. Each answers
// nothing on success, else the message to show.

// A whole decimal number, nothing before or after it ("3", "-1"; not "3x", "", "1e3").
std::optional<int64_t> parseWholeNumber(const std::string& text);

// A file that can be read: it exists and is a regular file (not a folder).
std::optional<std::string> checkReadableFile(const std::string& path);

// A picture the devices can show: a PNG, JPEG or GIF file, read whole into `bytes`.
std::optional<std::string> readPicture(const std::string& path, fnd::Data& bytes);

// A name: not empty, not only blanks, no control characters.
std::optional<std::string> checkName(const std::string& what, const std::string& name);

}  // namespace backendcli
