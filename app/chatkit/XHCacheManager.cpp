#include "app/chatkit/XHCacheManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/chatkit/XHImageUtility.h"
#include "app/chatkit/XHMD5.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace fs = std::filesystem;

namespace {

struct SharedCache {
    std::shared_ptr<XHCacheManager> cache = std::make_shared<XHCacheManager>("XHCacheManager");
};

std::string bucketName(int i, int j) {
    char name[3];
    std::snprintf(name, sizeof name, "%X%X", i, j);
    return name;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets a file's modification date (and access date) to the clock's now.
void touch(const std::string& path) {
    double now = fnd::Clock::shared().now();
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(std::floor(now));
    times[0].tv_nsec = static_cast<long>((now - std::floor(now)) * 1e9);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::optional<XHFileAttributes> attributesOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    XHFileAttributes a;
    a.modificationDate = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    a.size = static_cast<uint64_t>(st.st_size);
    return a;
}

}  // namespace

std::shared_ptr<XHCacheManager> XHCacheManager::manager() { return fnd::Singletons::shared<SharedCache>()->cache; }

std::shared_ptr<XHCacheManager> XHCacheManager::cacheManagerWithIdentifier(const std::string& identifier) {
    if (identifier.empty()) return manager();
    return std::make_shared<XHCacheManager>(identifier);
}

XHCacheManager::XHCacheManager(std::string identifier) : identifier_(std::move(identifier)) {}

XHCacheManager::~XHCacheManager() {
    std::lock_guard lock(memoryMutex_);
    memory_.clear();
    order_.clear();
}

void XHCacheManager::checkWorkspace(const std::string& root) {
    std::error_code ignored;
    if (!isFolder(root)) fs::create_directories(root, ignored);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            std::string bucket = root + "/" + bucketName(i, j);
            if (!isFolder(bucket)) fs::create_directories(bucket, ignored);
        }
}

std::string XHCacheManager::cacheDirectory() {
    std::lock_guard lock(rootMutex_);
    if (root_.empty()) {
        root_ = fnd::paths::caches() + "/" + XHMD5Hash(identifier_).value_or("");
        checkWorkspace(root_);
    }
    return root_;
}

std::string XHCacheManager::pathForHash(const std::string& hash) {
    return cacheDirectory() + "/" + hash.substr(0, 2) + "/" + hash;
}

std::string XHCacheManager::pathForURL(const std::string& url) {
    auto hash = XHMD5Hash(url);
    return hash ? pathForHash(*hash) : std::string();
}

void XHCacheManager::didAccessToDataForHash(const std::string& hash) {
    std::string path = pathForHash(hash);
    if (attributesOf(path)) touch(path);
}

void XHCacheManager::memoryPut(const std::string& hash, Entry entry) {
    std::lock_guard lock(memoryMutex_);
    auto it = memory_.find(hash);
    if (it != memory_.end()) {
        order_.erase(it->second.second);
        memory_.erase(it);
    }
    order_.push_front(hash);
    memory_.emplace(hash, std::make_pair(std::move(entry), order_.begin()));
    while (memory_.size() > kMemoryCountLimit) {
        memory_.erase(order_.back());  // the one used longest ago
        order_.pop_back();
    }
}

std::optional<XHCacheManager::Entry> XHCacheManager::memoryGet(const std::string& hash) {
    std::lock_guard lock(memoryMutex_);
    auto it = memory_.find(hash);
    if (it == memory_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
}

void XHCacheManager::memoryRemove(const std::string& hash) {
    std::lock_guard lock(memoryMutex_);
    auto it = memory_.find(hash);
    if (it == memory_.end()) return;
    order_.erase(it->second.second);
    memory_.erase(it);
}

size_t XHCacheManager::memoryCount() const {
    std::lock_guard lock(memoryMutex_);
    return memory_.size();
}

void XHCacheManager::storeData(const fnd::Data& data, const std::string& url, bool storeMemoryCache) {
    auto hash = XHMD5Hash(url);
    if (!hash || data.empty()) return;
    didAccessToDataForHash(*hash);
    if (storeMemoryCache) memoryPut(*hash, Entry{data, nullptr});
    // Written whole or not at all: a reader never sees half a picture.
    std::string path = pathForHash(*hash);
    if (fnd::paths::writeFileAtomically(path, data)) return;  // errors are ignored
    touch(path);
}

std::optional<fnd::Data> XHCacheManager::localCachedDataWithURL(const std::string& url) {
    auto hash = XHMD5Hash(url);
    if (!hash) return std::nullopt;
    didAccessToDataForHash(*hash);
    std::string path = pathForHash(*hash);
    if (isFolder(path)) return std::nullopt;
    return fnd::paths::readFile(path);
}

XHCacheManager::Entry XHCacheManager::dataWithURL(const std::string& url, bool storeMemoryCache) {
    auto hash = XHMD5Hash(url);
    if (!hash) return {};
    if (auto entry = memoryGet(*hash)) {
        didAccessToDataForHash(*hash);
        return *entry;
    }
    auto bytes = localCachedDataWithURL(url);
    if (!bytes) return {};
    if (storeMemoryCache) memoryPut(*hash, Entry{*bytes, nullptr});
    return Entry{std::move(bytes), nullptr};
}

bool XHCacheManager::existsDataForURL(const std::string& url) {
    auto hash = XHMD5Hash(url);
    if (!hash) return false;
    std::string path = pathForHash(*hash);
    return fnd::paths::fileExists(path) && !isFolder(path);
}

void XHCacheManager::storeMemoryCacheWithImage(const ui::ImagePtr& image, const std::string& url) {
    auto hash = XHMD5Hash(url);
    if (!hash || !image) return;
    memoryPut(*hash, Entry{std::nullopt, image});
}

ui::ImagePtr XHCacheManager::imageWithURL(const std::string& url, bool storeMemoryCache) {
    Entry entry = dataWithURL(url, false);
    ui::ImagePtr image = entry.image ? entry.image : (entry.data ? XHImageUtility::fastImageWithData(*entry.data) : nullptr);
    if (storeMemoryCache && image) storeMemoryCacheWithImage(image, url);
    return image;
}

void XHCacheManager::removeCacheForURL(const std::string& url) {
    auto hash = XHMD5Hash(url);
    if (!hash) return;
    memoryRemove(*hash);
    std::string path = pathForHash(*hash);
    if (!isFolder(path)) fnd::paths::removeFile(path);
}

void XHCacheManager::removeCacheDirectory() {
    {
        std::lock_guard lock(memoryMutex_);
        memory_.clear();
        order_.clear();
    }
    std::lock_guard lock(rootMutex_);
    std::string root = root_.empty() ? fnd::paths::caches() + "/" + XHMD5Hash(identifier_).value_or("") : root_;
    std::error_code ignored;
    if (!root.empty() && XHMD5Hash(identifier_)) fs::remove_all(root, ignored);
    root_.clear();
}

std::vector<XHFileAttribute> XHCacheManager::fileAttributesInWorkSpace() {
    std::vector<XHFileAttribute> out;
    std::string root = cacheDirectory();
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            std::string bucket = root + "/" + bucketName(i, j);
            std::error_code error;
            std::vector<std::string> names;
            for (fs::directory_iterator it(bucket, error), end; !error && it != end; it.increment(error))
                names.push_back(it->path().filename().string());
            std::sort(names.begin(), names.end());
            for (const auto& name : names) {
                std::string path = bucket + "/" + name;
                if (auto a = attributesOf(path)) out.emplace_back(path, *a);
            }
        }
    return out;
}

uint64_t XHCacheManager::diskSize() {
    std::string root = cacheDirectory();
    if (!isFolder(root)) {
        fnd::Log::line("Failed to list directory with error " + root);
        return 0;
    }
    uint64_t total = 0;
    for (const auto& f : fileAttributesInWorkSpace())
        if (!isFolder(f.filePath())) total += f.fileAttributes().size;
    return total;
}

void XHCacheManager::limitNumberOfCacheFiles(int64_t count) {
    if (count < 0) count = 0;
    auto files = fileAttributesInWorkSpace();
    if (files.size() <= static_cast<size_t>(count)) return;
    std::stable_sort(files.begin(), files.end(), [](const XHFileAttribute& a, const XHFileAttribute& b) {
        return a.fileModificationDate() > b.fileModificationDate();
    });
    for (size_t i = static_cast<size_t>(count); i < files.size(); ++i) {
        std::error_code ignored;
        fs::remove_all(files[i].filePath(), ignored);
    }
}
