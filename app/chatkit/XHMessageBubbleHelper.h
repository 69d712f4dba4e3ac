#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <unordered_map>

#include "platform/ui/image/Image.h"
#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/DataDetector.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

// Turns a message text into the attributed string its bubble shows (links, phone numbers and
// dates coloured; links and numbers linked) and keeps the result per text.
//
// Laying out text is the costly part of showing a chat row, and the same message comes back
// again and again as the list scrolls and cells are reused. So the helper also keeps, per
// message text, the bubble size measured for it (per font and width) and the drawn text as a
// picture (per exact text, attributes, size and pixel scale): a row is measured and its text
// laid out once, not on every configuration and every paint.
class XHMessageBubbleHelper {
public:
    static std::shared_ptr<XHMessageBubbleHelper> sharedMessageBubbleHelper();

    ui::AttributedString bubbleAttributtedStringWithText(const std::optional<std::string>& text);
    static void setDataDetectorsAttributedAttributedString(ui::AttributedString& string, unsigned types,
                                                           const ui::TextAttributes& attributes);
    size_t cachedCount() const;

    // The size `measure` gives for a text in a font within a width, measured once.
    ui::Size textSize(const std::string& text, const ui::Font& font, double maxWidth,
                      const std::function<ui::Size()>& measure);
    // The picture `draw` makes of a laid out text at `scale` (of its band starting `bandTop`
    // points down the text, for a text drawn in bands), made once per layout, scale and band.
    // The layout stands for its text, attributes and size (one layout is made for those), so
    // finding a band's picture costs the same for a long text as for a short one.
    ui::ImagePtr textPicture(const std::shared_ptr<const ui::TextLayout>& layout, double scale, double bandTop,
                             const std::function<ui::ImagePtr()>& draw);
    size_t cachedSizeCount() const;
    size_t cachedPictureCount() const;

    static constexpr size_t kCacheLimit = 2000;  // dropped whole when full; measuring refills it
    // The least recently drawn pictures go first once they are more or larger than this.
    static constexpr size_t kPictureLimit = 64;
    static constexpr size_t kPictureByteLimit = 12 * 1024 * 1024;

private:
    struct PictureKey {
        std::shared_ptr<const ui::TextLayout> layout;  // kept alive with its picture
        double scale = 0;
        double bandTop = 0;
        bool operator==(const PictureKey& other) const;
    };
    struct PictureKeyHash {
        size_t operator()(const PictureKey& key) const;
    };
    using PictureList = std::list<std::pair<PictureKey, ui::ImagePtr>>;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, ui::AttributedString> attributedStringCache_;
    std::unordered_map<std::string, ui::Size> sizeCache_;
    PictureList pictures_;  // most recently drawn first
    size_t pictureBytes_ = 0;
    std::unordered_map<PictureKey, PictureList::iterator, PictureKeyHash> pictureIndex_;
};
