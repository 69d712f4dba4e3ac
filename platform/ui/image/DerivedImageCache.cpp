#include "platform/ui/image/DerivedImageCache.h"

#include "platform/foundation/Singletons.h"

namespace ui {

std::shared_ptr<DerivedImageCache> DerivedImageCache::shared() { return fnd::Singletons::shared<DerivedImageCache>(); }

size_t DerivedImageCache::SlotHash::operator()(const Slot& s) const {
    size_t h = std::hash<const void*>()(s.address);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    // Equal keys hash alike: -0 and 0 compare equal, so both hash as 0.
    auto number = [](double v) { return std::hash<double>()(v == 0 ? 0.0 : v); };
    mix(std::hash<int>()(s.key.pixelWidth));
    mix(std::hash<int>()(s.key.pixelHeight));
    mix(number(s.key.scale));
    mix(std::hash<int64_t>()(s.key.variant));
    for (double v : {s.key.placement.x(), s.key.placement.y(), s.key.placement.width(), s.key.placement.height(),
                     s.key.cornerRadius})
        mix(number(v));
    return h;
}

void DerivedImageCache::eraseLocked(std::list<Entry>::iterator it) {
    bytes_ -= it->bytes;
    index_.erase(Slot{it->address, it->key});
    entries_.erase(it);
}

ImagePtr DerivedImageCache::imageFor(const ImagePtr& source, const Key& key, const std::function<ImagePtr()>& make) {
    if (!source) return make ? make() : nullptr;
    {
        std::lock_guard lock(mutex_);
        auto found = index_.find(Slot{source.get(), key});
        if (found != index_.end()) {
            auto it = found->second;
            if (it->source.lock() == source) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->image;
            }
            eraseLocked(it);  // the old picture is gone; this is a new one at its address
        }
    }
    ImagePtr image = make ? make() : nullptr;  // made outside the lock: it is the slow part
    if (!image) return nullptr;
    size_t bytes = size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4;
    if (bytes > kByteLimit / 4) return image;  // too large to keep
    std::lock_guard lock(mutex_);
    // Another thread may have made the same copy meanwhile: the newer one replaces it.
    if (auto found = index_.find(Slot{source.get(), key}); found != index_.end()) eraseLocked(found->second);
    entries_.push_front(Entry{source, source.get(), key, image, bytes});
    index_.emplace(Slot{source.get(), key}, entries_.begin());
    bytes_ += bytes;
    while (bytes_ > kByteLimit && !entries_.empty()) eraseLocked(std::prev(entries_.end()));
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
    index_.clear();
    bytes_ = 0;
}

}  // namespace ui
