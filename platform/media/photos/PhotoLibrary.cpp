/*
 * Presents a folder as a photo library. folder() picks the directory, items() lists and sorts the
 * picture and movie files in it on each call, and the overload filters that list by media type.
 * prepareDeviceLibrary() fills a new folder with sample photos.
 */
#include "platform/media/photos/PhotoLibrary.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace media {

namespace {
std::string lowerExtension(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // Takes unsigned char because tolower is undefined for negative values, which plain char can
    // give for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}
}  // namespace

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() { return fnd::Singletons::shared<PhotoLibrary>(); }

std::string PhotoLibrary::folder() const {
    // A folder set by hand wins over the setting even when it is an empty string, which makes the
    // library unavailable.
    if (folder_) return *folder_;
    return fnd::Settings::shared()->path("photo_library");
}

bool PhotoLibrary::isAvailable() const {
    std::string dir = folder();
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec);
}

fnd::MaybeError PhotoLibrary::prepareDeviceLibrary(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return std::nullopt;
    if (auto e = fnd::paths::ensureDirectory(folder, 0700)) return e;
    const std::string samples = fnd::paths::join(fnd::paths::resourceDir(), "photos");
    for (const auto& entry : std::filesystem::directory_iterator(samples, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        // Copying is best effort: a sample that fails to copy leaves its error in ec and is not
        // reported. Only a failure to make the folder is.
        std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(), ec);
    }
    return std::nullopt;
}

std::vector<MediaItem> PhotoLibrary::items() const {
    std::vector<MediaItem> out;
    if (!isAvailable()) return out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string ext = lowerExtension(entry.path());
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif")
            out.push_back({entry.path().string(), kMediaTypeImage});
        else if (ext == ".mp4" || ext == ".mov")
            out.push_back({entry.path().string(), kMediaTypeMovie});
    }
    // Directory order is unspecified, and the picker refers to entries by index, so a fixed order
    // is needed. Paths compare character by character: "10.jpg" comes before "2.jpg".
    std::sort(out.begin(), out.end(), [](const MediaItem& a, const MediaItem& b) { return a.path < b.path; });
    return out;
}

std::vector<MediaItem> PhotoLibrary::items(const std::vector<std::string>& mediaTypes) const {
    auto all = items();
    // Types must match exactly, and an empty list of types leaves no entries.
    std::erase_if(all, [&](const MediaItem& i) {
        return std::find(mediaTypes.begin(), mediaTypes.end(), i.mediaType) == mediaTypes.end();
    });
    return all;
}

ui::ImagePtr PhotoLibrary::imageOf(const MediaItem& item) {
    if (item.isMovie()) return nullptr;
    return ui::Image::fromFile(item.path);
}

}  // namespace media
