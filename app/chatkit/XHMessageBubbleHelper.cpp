/*
 * Remembers three costly results for chat texts: the attributed string, the measured size and the
 * drawn picture. Each lookup follows the same path: search under the lock, compute with the lock
 * released, then take the lock again to store. Two threads may therefore compute the same entry at
 * once, and the first one stored stays. One mutex guards all the containers.
 */
#include "app/chatkit/XHMessageBubbleHelper.h"

#include <cstdio>

#include "platform/foundation/Singletons.h"

std::shared_ptr<XHMessageBubbleHelper> XHMessageBubbleHelper::sharedMessageBubbleHelper() {
    return fnd::Singletons::shared<XHMessageBubbleHelper>();
}

void XHMessageBubbleHelper::setDataDetectorsAttributedAttributedString(ui::AttributedString& string, unsigned types,
                                                                       const ui::TextAttributes& attributes) {
    for (const auto& match : ui::detectData(string.string(), types)) {
        // A fresh copy for each match keeps one match's link out of the next; dates get the colour
        // but no link.
        ui::TextAttributes a = attributes;
        if (match.type == ui::DataDetectorTypeLink || match.type == ui::DataDetectorTypePhoneNumber) a.link = match.text;
        string.addAttributes(match.start, match.length, a);
    }
}

ui::AttributedString XHMessageBubbleHelper::bubbleAttributtedStringWithText(const std::optional<std::string>& text) {
    if (!text) return {};
    {
        std::lock_guard lock(mutex_);
        auto it = attributedStringCache_.find(*text);
        if (it != attributedStringCache_.end()) return it->second;
    }
    ui::AttributedString result(*text);
    ui::TextAttributes colour;
    colour.color = ui::Color{0.185, 0.583, 1.0, 1.0};
    setDataDetectorsAttributedAttributedString(
        result, ui::DataDetectorTypeLink | ui::DataDetectorTypePhoneNumber | ui::DataDetectorTypeCalendarEvent, colour);
    std::lock_guard lock(mutex_);
    if (attributedStringCache_.size() >= kCacheLimit) attributedStringCache_.clear();
    attributedStringCache_.emplace(*text, result);
    return result;
}

size_t XHMessageBubbleHelper::cachedCount() const {
    std::lock_guard lock(mutex_);
    return attributedStringCache_.size();
}

ui::Size XHMessageBubbleHelper::textSize(const std::string& text, const ui::Font& font, double maxWidth,
                                         const std::function<ui::Size()>& measure) {
    char settings[96];
    std::snprintf(settings, sizeof settings, "%.4f|%d|%.4f|", font.pointSize(), font.isBold() ? 1 : 0, maxWidth);
    // The newline ends the family name, so name and text cannot run together into the key of
    // another pair. A regular 16-point font at width 206.25 starts the key with
    // 16.0000|0|206.2500|.
    std::string key = settings + font.familyName() + '\n' + text;
    {
        std::lock_guard lock(mutex_);
        auto it = sizeCache_.find(key);
        if (it != sizeCache_.end()) return it->second;
    }
    ui::Size size = measure();  // outside the lock: measuring may be slow and may come back here
    std::lock_guard lock(mutex_);
    if (sizeCache_.size() >= kCacheLimit) sizeCache_.clear();
    sizeCache_.emplace(std::move(key), size);
    return size;
}

bool XHMessageBubbleHelper::PictureKey::operator==(const PictureKey& other) const {
    return layout == other.layout && scale == other.scale && bandTop == other.bandTop;
}

// Uses the same three members as operator==, so equal keys hash alike.
size_t XHMessageBubbleHelper::PictureKeyHash::operator()(const PictureKey& key) const {
    size_t h = std::hash<const void*>()(key.layout.get());
    for (double d : {key.scale, key.bandTop}) h = h * 31 + std::hash<double>()(d);
    return h;
}

ui::ImagePtr XHMessageBubbleHelper::textPicture(const std::shared_ptr<const ui::TextLayout>& layout, double scale,
                                                double bandTop, const std::function<ui::ImagePtr()>& draw) {
    if (!layout) return nullptr;
    PictureKey key{layout, scale, bandTop};
    {
        std::lock_guard lock(mutex_);
        auto it = pictureIndex_.find(key);
        if (it != pictureIndex_.end()) {
            // Moving the node keeps its iterator valid, so the index needs no update.
            pictures_.splice(pictures_.begin(), pictures_, it->second);
            return it->second->second;
        }
    }
    ui::ImagePtr picture = draw();
    if (!picture) return nullptr;
    // Counts four bytes a pixel. A quarter of the limit is 3 MiB, so a picture of 1024 by 768
    // pixels, exactly that, is still kept.
    auto bytes = [](const ui::ImagePtr& image) {
        return image ? size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4 : 0;
    };
    if (bytes(picture) > kPictureByteLimit / 4) return picture;  // too large to keep
    std::lock_guard lock(mutex_);
    if (pictureIndex_.count(key)) return picture;  // another thread drew it meanwhile
    // The list entry comes first because the index stores its iterator.
    pictures_.emplace_front(key, picture);
    pictureIndex_.emplace(std::move(key), pictures_.begin());
    pictureBytes_ += bytes(picture);
    // Evicts from the back. The index entry must go before pop_back(), which destroys the key
    // being looked up. The new picture stays, as it alone is within both limits.
    while (pictures_.size() > kPictureLimit || pictureBytes_ > kPictureByteLimit) {
        pictureBytes_ -= bytes(pictures_.back().second);
        pictureIndex_.erase(pictures_.back().first);
        pictures_.pop_back();
    }
    return picture;
}

size_t XHMessageBubbleHelper::cachedSizeCount() const {
    std::lock_guard lock(mutex_);
    return sizeCache_.size();
}

size_t XHMessageBubbleHelper::cachedPictureCount() const {
    std::lock_guard lock(mutex_);
    return pictures_.size();
}
