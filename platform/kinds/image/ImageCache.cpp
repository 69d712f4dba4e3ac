/*
 * Looks a picture up in a recency list indexed by a map of list iterators, then in the disk
 * folder, decoding a disk hit and putting it in memory. List, map and running cost change together
 * under one mutex, so a key is in both or in neither. Disk access and decoding run outside that
 * mutex, on a folder pointer copied out under it, so swapping the folder doesn't pull the old one
 * away from a call in progress.
 */
#include "platform/kinds/image/ImageCache.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace kinds {

std::shared_ptr<ImageCache> ImageCache::shared() { return fnd::Singletons::shared<ImageCache>(); }

ImageCache::ImageCache()
    : folder_(std::make_shared<PictureFolder>(fnd::paths::join(fnd::paths::caches(), "RemoteImages"))) {}

std::shared_ptr<PictureFolder> ImageCache::folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

void ImageCache::setFolder(std::shared_ptr<PictureFolder> folder) {
    if (!folder) return;
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

std::string ImageCache::diskPath(const std::string& key) const { return folder()->pathFor(key); }

// Counts four bytes a pixel and skips a frame that is the picture itself. A 100 by 50 picture with
// three frames, one of them itself, costs 3 * 20000 = 60000. The cost is worked out again on
// removal, so a cached picture must keep its size and frames.
size_t ImageCache::costOf(const ui::ImagePtr& image) {
    if (!image) return 0;
    size_t cost = static_cast<size_t>(image->pixelWidth()) * static_cast<size_t>(image->pixelHeight()) * 4;
    for (const auto& frame : image->frames())
        if (frame != image) cost += static_cast<size_t>(frame->pixelWidth()) * frame->pixelHeight() * 4;
    return cost;
}

ui::ImagePtr ImageCache::imageFromMemory(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Splicing moves the node without copying it, so the iterator in the index stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
}

ui::ImagePtr ImageCache::imageFromCache(const std::string& key) {
    if (auto image = imageFromMemory(key)) return image;
    auto bytes = dataFromDisk(key);
    if (!bytes) return nullptr;
    auto image = ui::Image::fromData(*bytes);
    if (!image) return nullptr;
    storeInMemory(key, image);
    return image;
}

std::optional<fnd::Data> ImageCache::dataFromDisk(const std::string& key) const { return folder()->read(key); }

void ImageCache::store(const std::string& key, const ui::ImagePtr& image, const fnd::Data& bytes) {
    if (!image) return;
    storeInMemory(key, image);
    storeOnDisk(key, bytes);
}

void ImageCache::storeOnDisk(const std::string& key, const fnd::Data& bytes) {
    // A cache that cannot be written only costs a later download.
    (void)folder()->write(key, bytes);
}

void ImageCache::storeInMemory(const std::string& key, const ui::ImagePtr& image) {
    if (!image) return;
    std::lock_guard lock(mutex_);
    // Dropping the old entry first keeps its cost from being counted twice when a key is stored
    // again.
    forgetLocked(key);
    lru_.emplace_front(key, image);
    index_[key] = lru_.begin();
    cost_ += costOf(image);
    // The newest picture stays even when it alone is over the budget; only older ones are evicted,
    // from the back.
    while (cost_ > budget_ && lru_.size() > 1) {
        auto& last = lru_.back();
        cost_ -= costOf(last.second);
        index_.erase(last.first);
        lru_.pop_back();
    }
}

// The caller holds the lock.
void ImageCache::forgetLocked(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    cost_ -= costOf(it->second->second);
    lru_.erase(it->second);
    index_.erase(it);
}

void ImageCache::removeImage(const std::string& key) {
    {
        // The lock must end before folder() is called, which takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        forgetLocked(key);
    }
    folder()->remove(key);
}

void ImageCache::clearMemory() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    index_.clear();
    cost_ = 0;
}

void ImageCache::clearDisk() { folder()->removeAll(); }

size_t ImageCache::memoryCost() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

void ImageCache::setMemoryBudget(size_t bytes) {
    // Nothing is evicted here; the next store in memory applies the new budget.
    std::lock_guard lock(mutex_);
    budget_ = bytes;
}

}  // namespace kinds
