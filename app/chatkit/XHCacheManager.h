#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/chatkit/XHFileAttribute.h"
#include "platform/foundation/Value.h"
#include "platform/kinds/image/PictureFolder.h"
#include "platform/ui/image/Image.h"

// The kit's picture cache: downloaded bytes on disk in a picture folder, Caches/<MD5 of the
// identifier>/ in 256 buckets ("00" … "FF", by the first two digits of the URL's MD5 text), and
// up to 50 entries (bytes or decoded pictures) in memory. A file's modification date is its last
// use. The shared cache's folder is the app's one folder of pictures (CDFileUrls), where the one
// fetcher keeps every picture it fetched: a picture is on disk once, whoever asked for it.
class XHCacheManager {
public:
    static constexpr size_t kMemoryCountLimit = 50;

    // The shared cache ("XHCacheManager"), made once per run.
    static std::shared_ptr<XHCacheManager> manager();
    static std::shared_ptr<XHCacheManager> shareCacheManager() { return manager(); }
    // A separate cache with its own folder; the shared one for an empty identifier.
    static std::shared_ptr<XHCacheManager> cacheManagerWithIdentifier(const std::string& identifier);

    explicit XHCacheManager(std::string identifier, std::shared_ptr<kinds::PictureFolder> folder = nullptr);
    ~XHCacheManager();
    XHCacheManager(const XHCacheManager&) = delete;
    XHCacheManager& operator=(const XHCacheManager&) = delete;

    const std::string& identifier() const { return identifier_; }

    // Everything below does nothing (answers nothing or false) for an empty URL or no bytes.
    void storeData(const fnd::Data& data, const std::string& url, bool storeMemoryCache);
    std::optional<fnd::Data> localCachedDataWithURL(const std::string& url);
    struct Entry {
        std::optional<fnd::Data> data;
        ui::ImagePtr image;
        bool empty() const { return !data && !image; }
    };
    Entry dataWithURL(const std::string& url, bool storeMemoryCache);
    bool existsDataForURL(const std::string& url);
    void storeMemoryCacheWithImage(const ui::ImagePtr& image, const std::string& url);
    ui::ImagePtr imageWithURL(const std::string& url, bool storeMemoryCache);
    void removeCacheForURL(const std::string& url);
    void removeCacheDirectory();
    uint64_t diskSize();
    void limitNumberOfCacheFiles(int64_t count);

    std::string pathForURL(const std::string& url);  // empty for an empty URL
    std::string cacheDirectory();
    size_t memoryCount() const;

private:
    std::vector<XHFileAttribute> fileAttributesInWorkSpace();
    void memoryPut(const std::string& hash, Entry entry);
    std::optional<Entry> memoryGet(const std::string& hash);
    void memoryRemove(const std::string& hash);

    std::string identifier_;
    std::shared_ptr<kinds::PictureFolder> folder_;
    mutable std::mutex memoryMutex_;
    std::list<std::string> order_;  // most recently used first
    std::unordered_map<std::string, std::pair<Entry, std::list<std::string>::iterator>> memory_;
};
