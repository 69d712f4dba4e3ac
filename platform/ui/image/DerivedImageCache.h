#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ui/image/Image.h"

namespace ui {

// Pictures made from a picture for one use: scaled to the pixels they cover, a resizable
// picture drawn at its size, a picture cut to a shape. Making them costs far more than
// copying them, and the same picture is drawn again on every frame and by every view that
// shows it (reused table cells show it in turn), so they are kept by what they are made of:
// the source picture, the pixel size, the scale and a variant the caller names (a shape).
// An entry holds its source only weakly and serves that very picture while it lives, never
// another one made later at the same address. The least recently used go first once the
// entries hold more than the byte limit. Safe from any thread.
class DerivedImageCache {
public:
    struct Key {
        int pixelWidth = 0, pixelHeight = 0;
        double scale = 0;
        int64_t variant = 0;
        // Where the picture lies in the copy (points) and the radius of the corners it is cut
        // to, for copies that hold a view's drawing.
        Rect placement{};
        double cornerRadius = 0;
        bool operator==(const Key&) const = default;
    };

    static std::shared_ptr<DerivedImageCache> shared();

    // The kept picture for `source` and `key`, else the one `make` returns (kept unless null).
    ImagePtr imageFor(const ImagePtr& source, const Key& key, const std::function<ImagePtr()>& make);

    size_t count() const;
    size_t byteCount() const;
    void removeAll();

    static constexpr size_t kByteLimit = 24 * 1024 * 1024;

private:
    struct Entry {
        std::weak_ptr<const Image> source;
        const Image* address = nullptr;
        Key key;
        ImagePtr image;
        size_t bytes = 0;
    };
    struct Slot {
        const Image* address;
        Key key;
        bool operator==(const Slot&) const = default;
    };
    struct SlotHash {
        size_t operator()(const Slot& s) const;
    };
    void eraseLocked(std::list<Entry>::iterator it);

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    // Every entry by its source's address and key: a frame asks for dozens of copies, and the
    // list holds many more (pictures of rows scrolled away), so a walk would cost each one.
    std::unordered_map<Slot, std::list<Entry>::iterator, SlotHash> index_;
    size_t bytes_ = 0;
};

}  // namespace ui
