/*
 * Keeps pictures by URL in two layers, a memory cache and a folder on disk. Lookups try memory
 * first and fall back to the folder; storing bytes writes them to the folder and, when asked, to
 * memory as well. Memory is keyed by the MD5 text of the URL, and an entry there holds either
 * bytes or a decoded picture, so callers have to look at both members. The mutex covers the memory
 * side only and is not held during folder calls.
 */
#include "app/chatkit/XHCacheManager.h"

#include <algorithm>
#include <filesystem>

#include "app/chatkit/XHImageUtility.h"
#include "app/chatkit/XHMD5.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace fs = std::filesystem;

namespace {

struct SharedCache {
    std::shared_ptr<XHCacheManager> cache = std::make_shared<XHCacheManager>("XHCacheManager", CDFileUrls::pictureFolder());
};

}  // namespace

std::shared_ptr<XHCacheManager> XHCacheManager::manager() { return fnd::Singletons::shared<SharedCache>()->cache; }

// Each call with a non-empty identifier makes a new object: two made with the same one use the
// same path on disk but have separate memory entries.
std::shared_ptr<XHCacheManager> XHCacheManager::cacheManagerWithIdentifier(const std::string& identifier) {
    if (identifier.empty()) return manager();
    return std::make_shared<XHCacheManager>(identifier);
}

// Without a folder the path comes from the hash of identifier_, not of the parameter, which has
// been moved from by then. This needs identifier_ to stay declared before folder_, since members
// are initialised in declaration order.
XHCacheManager::XHCacheManager(std::string identifier, std::shared_ptr<kinds::PictureFolder> folder)
    : identifier_(std::move(identifier)),
      folder_(folder ? std::move(folder)
                     : std::make_shared<kinds::PictureFolder>(fnd::paths::caches() + "/" + XHMD5Hash(identifier_).value_or(""))) {}

XHCacheManager::~XHCacheManager() {
    std::lock_guard lock(memoryMutex_);
    memory_.clear();
    order_.clear();
}

std::string XHCacheManager::cacheDirectory() {
    folder_->makeBuckets();
    return folder_->root();
}

std::string XHCacheManager::pathForURL(const std::string& url) { return folder_->pathFor(url); }

// order_ and memory_ hold the same hashes, and each map entry keeps the iterator of its list node.
// Both must change together under the lock, or a later lookup would follow a dead iterator.
void XHCacheManager::memoryPut(const std::string& hash, Entry entry) {
    std::lock_guard lock(memoryMutex_);
    auto it = memory_.find(hash);
    if (it != memory_.end()) {
        // The list node goes first, because its iterator is stored in the map entry erased next.
        order_.erase(it->second.second);
        memory_.erase(it);
    }
    order_.push_front(hash);
    memory_.emplace(hash, std::make_pair(std::move(entry), order_.begin()));
    while (memory_.size() > kMemoryCountLimit) {
        // The map is erased first, as the key is read from the node that pop_back destroys.
        memory_.erase(order_.back());  // the one used longest ago
        order_.pop_back();
    }
}

std::optional<XHCacheManager::Entry> XHCacheManager::memoryGet(const std::string& hash) {
    std::lock_guard lock(memoryMutex_);
    auto it = memory_.find(hash);
    if (it == memory_.end()) return std::nullopt;
    // splice moves the node to the front without invalidating the iterator kept in the map.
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
    folder_->touch(url);
    if (storeMemoryCache) memoryPut(*hash, Entry{data, nullptr});
    folder_->write(url, data);  // errors are ignored
}

std::optional<fnd::Data> XHCacheManager::localCachedDataWithURL(const std::string& url) {
    if (!XHMD5Hash(url)) return std::nullopt;
    return folder_->read(url);
}

XHCacheManager::Entry XHCacheManager::dataWithURL(const std::string& url, bool storeMemoryCache) {
    auto hash = XHMD5Hash(url);
    if (!hash) return {};
    if (auto entry = memoryGet(*hash)) {
        folder_->touch(url);
        return *entry;
    }
    auto bytes = localCachedDataWithURL(url);
    if (!bytes) return {};
    if (storeMemoryCache) memoryPut(*hash, Entry{*bytes, nullptr});
    return Entry{std::move(bytes), nullptr};
}

bool XHCacheManager::existsDataForURL(const std::string& url) { return XHMD5Hash(url) && folder_->contains(url); }

void XHCacheManager::storeMemoryCacheWithImage(const ui::ImagePtr& image, const std::string& url) {
    auto hash = XHMD5Hash(url);
    if (!hash || !image) return;
    memoryPut(*hash, Entry{std::nullopt, image});
}

ui::ImagePtr XHCacheManager::imageWithURL(const std::string& url, bool storeMemoryCache) {
    // Asks for no memory copy, as bytes put there now would only be replaced by the decoded
    // picture below.
    Entry entry = dataWithURL(url, false);
    ui::ImagePtr image = entry.image ? entry.image : (entry.data ? XHImageUtility::fastImageWithData(*entry.data) : nullptr);
    if (storeMemoryCache && image) storeMemoryCacheWithImage(image, url);
    return image;
}

void XHCacheManager::removeCacheForURL(const std::string& url) {
    auto hash = XHMD5Hash(url);
    if (!hash) return;
    memoryRemove(*hash);
    folder_->remove(url);
}

void XHCacheManager::removeCacheDirectory() {
    {
        std::lock_guard lock(memoryMutex_);
        memory_.clear();
        order_.clear();
    }
    // Without a hash, the path built in the constructor would be the caches folder itself, so the
    // files are removed only when the identifier has one.
    if (XHMD5Hash(identifier_)) folder_->removeAll();
}

std::vector<XHFileAttribute> XHCacheManager::fileAttributesInWorkSpace() {
    std::vector<XHFileAttribute> out;
    for (const auto& file : folder_->files()) {
        XHFileAttributes attributes;
        attributes.modificationDate = file.modified;
        attributes.size = file.size;
        attributes.folder = file.folder;
        out.emplace_back(file.path, attributes);
    }
    return out;
}

uint64_t XHCacheManager::diskSize() {
    const std::string root = cacheDirectory();
    if (!folder_->listable()) {
        fnd::Log::line("Failed to list directory with error " + root);
        return 0;
    }
    uint64_t total = 0;
    for (const auto& f : fileAttributesInWorkSpace())
        if (!f.fileAttributes().folder) total += f.fileAttributes().size;
    return total;
}

void XHCacheManager::limitNumberOfCacheFiles(int64_t count) {
    if (count < 0) count = 0;
    auto files = fileAttributesInWorkSpace();
    if (files.size() <= static_cast<size_t>(count)) return;
    std::stable_sort(files.begin(), files.end(), [](const XHFileAttribute& a, const XHFileAttribute& b) {
        return a.fileModificationDate() > b.fileModificationDate();
    });
    // The list is sorted newest first, so what lies past the count is the oldest: with 5 entries
    // and a count of 3, indexes 3 and 4 go.
    for (size_t i = static_cast<size_t>(count); i < files.size(); ++i) {
        std::error_code ignored;
        fs::remove_all(files[i].filePath(), ignored);
    }
}
