#include "platform/ui/image/DerivedImageCache.h"

#include "platform/foundation/Singletons.h"

namespace ui {

std::shared_ptr<DerivedImageCache> DerivedImageCache::shared() { return fnd::Singletons::shared<DerivedImageCache>(); }

ImagePtr DerivedImageCache::imageFor(const ImagePtr& source, const Key& key, const std::function<ImagePtr()>& make) {
    if (!source) return make ? make() : nullptr;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->address != source.get() || !(it->key == key)) continue;
            if (it->source.lock() != source) {  // the old picture is gone; this is a new one
                bytes_ -= it->bytes;
                entries_.erase(it);
                break;
            }
            entries_.splice(entries_.begin(), entries_, it);
            return it->image;
        }
    }
    ImagePtr image = make ? make() : nullptr;  // made outside the lock: it is the slow part
    if (!image) return nullptr;
    size_t bytes = size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4;
    if (bytes > kByteLimit / 4) return image;  // too large to keep
    std::lock_guard lock(mutex_);
    entries_.push_front(Entry{source, source.get(), key, image, bytes});
    bytes_ += bytes;
    while (bytes_ > kByteLimit && !entries_.empty()) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
    return image;
}

size_t DerivedImageCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

size_t DerivedImageCache::byteCount() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void DerivedImageCache::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace ui
