#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/kinds/image/PictureFolder.h"
#include "platform/ui/image/Image.h"

namespace kinds {

// Pictures by URL: in memory (least recently used go first beyond the budget) and on disk in
// a PictureFolder, with the bytes as downloaded (the remote fetcher keeps every picture it
// fetched there). The folder is Library/Caches/RemoteImages unless the app names its own: the
// app's one folder of pictures, whoever fetched them. Safe from any thread.
class ImageCache {
public:
    static constexpr size_t kDefaultMemoryBudget = 48u << 20;  // bytes of decoded pixels

    static std::shared_ptr<ImageCache> shared();
    ImageCache();

    std::shared_ptr<PictureFolder> folder() const;
    // Pictures kept from now on go there (and are looked for there).
    void setFolder(std::shared_ptr<PictureFolder> folder);

    ui::ImagePtr imageFromMemory(const std::string& key);
    // Memory first, then disk (a disk hit is kept in memory).
    ui::ImagePtr imageFromCache(const std::string& key);
    void store(const std::string& key, const ui::ImagePtr& image, const fnd::Data& bytes);
    void storeInMemory(const std::string& key, const ui::ImagePtr& image);
    void storeOnDisk(const std::string& key, const fnd::Data& bytes);
    // The bytes kept on disk for the key, as they were downloaded.
    std::optional<fnd::Data> dataFromDisk(const std::string& key) const;
    void removeImage(const std::string& key);
    void clearMemory();
    void clearDisk();

    std::string diskPath(const std::string& key) const;
    size_t memoryCost() const;
    void setMemoryBudget(size_t bytes);

private:
    void forgetLocked(const std::string& key);
    static size_t costOf(const ui::ImagePtr& image);

    mutable std::mutex mutex_;
    std::list<std::pair<std::string, ui::ImagePtr>> lru_;  // front = most recent
    std::map<std::string, std::list<std::pair<std::string, ui::ImagePtr>>::iterator> index_;
    size_t cost_ = 0;
    size_t budget_ = kDefaultMemoryBudget;
    std::shared_ptr<PictureFolder> folder_;
};

}  // namespace kinds
