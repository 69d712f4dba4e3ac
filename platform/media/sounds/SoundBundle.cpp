/*
 * Resolves a sound to a path by looking "<name>.<type>" up in a fresh directory listing, so the
 * caller's text is never used as a path before it has matched a real file name.
 */
#include "platform/media/sounds/SoundBundle.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Paths.h"

namespace media {

namespace {
std::string folder() { return fnd::paths::join(fnd::paths::resourceDir(), SoundBundle::kFolder); }

bool plainPart(const std::string& s) {
    if (s.empty() || s == "." || s == "..") return false;
    return s.find('/') == std::string::npos && s.find('\\') == std::string::npos && s.find('\0') == std::string::npos &&
           s.find("..") == std::string::npos;
}
}  // namespace

std::vector<std::string> SoundBundle::list() {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec passed, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string SoundBundle::path(const std::string& name, const std::string& type) {
    if (!plainPart(name) || !plainPart(type)) return {};
    std::string file = name + "." + type;
    auto names = list();
    // The binary search relies on the sorted order list() returns.
    if (!std::binary_search(names.begin(), names.end(), file)) return {};
    return fnd::paths::join(folder(), file);
}

}  // namespace media
