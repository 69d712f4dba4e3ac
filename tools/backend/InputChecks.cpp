/*
 * Checks what the operator typed and answers with a message ready to print, or, in
 * parseWholeNumber, with the number itself. readPicture calls checkReadableFile first, so a
 * missing path or a folder is refused before anything is read.
 */
#include "tools/backend/InputChecks.h"

#include <charconv>
#include <cstring>
#include <sys/stat.h>

#include "platform/foundation/Paths.h"

namespace backendcli {

std::optional<int64_t> parseWholeNumber(const std::string& text) {
    int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars stops without an error at the first foreign character: "3x" yields 3 with ptr at
    // the x. Only ptr at the end proves a whole number.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<std::string> checkReadableFile(const std::string& path) {
    if (path.empty()) return "no file named";
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return "no such file: " + path;
    if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    return std::nullopt;
}

std::optional<std::string> readPicture(const std::string& path, fnd::Data& bytes) {
    if (auto problem = checkReadableFile(path)) return problem;
    auto read = fnd::paths::readFile(path);
    if (!read) return "cannot read " + path;
    auto startsWith = [&](const char* magic, size_t n) {
        return read->size() >= n && std::memcmp(read->data(), magic, n) == 0;
    };
    // The leading bytes decide, not the file name's extension.
    if (!startsWith("\x89PNG\r\n\x1a\n", 8) && !startsWith("\xff\xd8\xff", 3) && !startsWith("GIF8", 4))
        return path + " is not a PNG, JPEG or GIF picture";
    // bytes is assigned only after the checks, so a refusal leaves it unchanged.
    bytes = std::move(*read);
    return std::nullopt;
}

std::optional<std::string> checkName(const std::string& what, const std::string& name) {
    if (name.find_first_not_of(" \t") == std::string::npos) return what + " is empty";
    // As unsigned char, UTF-8 bytes from 0x80 up do not turn negative and pass.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return what + " holds a control character";
    return std::nullopt;
}

}  // namespace backendcli
