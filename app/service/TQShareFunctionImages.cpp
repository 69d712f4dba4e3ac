// Theme images, picture scaling and blur, and headwear animation frames.
#include "app/service/TQShareFunction.h"

#include <cstdio>

#include "platform/foundation/Paths.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/graphics/GraphicsContext.h"

namespace {

constexpr double kScaledWidth = 750;
constexpr double kChannelHeight = 328;
constexpr double kActivityHeight = 1334;

// A theme outside 1 to last falls back to 1: with a last of 50, both 0 and 51 give
// "theme_channel_1.jpg". The pattern must hold exactly one %ld, which is why the number is cast to
// long.
std::string themeName(const char* pattern, int64_t theme, int64_t last) {
    int64_t n = theme >= 1 && theme <= last ? theme : 1;
    char name[64];
    std::snprintf(name, sizeof name, pattern, static_cast<long>(n));
    return name;
}

// A frame file of the bundle, read from disk on every call (no named-image cache).
ui::ImagePtr frameFile(const std::string& name) {
    std::string file = name + ".png";
    // The bundle's root is tried before its images folder. A null result is what ends the frame
    // loop in avatarTagImageViewAnimationArray.
    std::string path = fnd::paths::resource(file);
    if (path.empty()) path = fnd::paths::resource("images/" + file);
    if (path.empty()) return nullptr;
    return ui::Image::fromFile(path);
}

}  // namespace

ui::ImagePtr TQShareFunction::getChannelDefaultThemeImage(int64_t theme) const {
    return ui::Image::named(themeName("theme_channel_%ld.jpg", theme, 50));
}

ui::ImagePtr TQShareFunction::getActivityDefaultThemeImage(int64_t theme) const {
    return ui::Image::named(themeName("theme_dynamic_%ld.jpg", theme, 10));
}

ui::ImagePtr TQShareFunction::imageBluredWithImage(const ui::ImagePtr& image, double radius) {
    if (!image) return nullptr;
    return image->blurred(radius, ui::Color::clear());
}

ui::Size TQShareFunction::scaledSizeFor(ui::Size size, bool forChannel) {
    const double W = kScaledWidth;
    const double H = forChannel ? kChannelHeight : kActivityHeight;
    double w = size.width, h = size.height;
    // Pictures are only ever shrunk, never enlarged to fill the box.
    if (w <= W && h <= H) return size;
    // Keeps a zero side out of the divisions below, as with 800 x 0.
    if (w <= 0 || h <= 0) return size;
    bool widthLimited;
    if (w > W && h > H) {
        // With both sides too large, the proportions decide. For an activity 3000 x 2000 has 1.5
        // against about 0.56, so the width rules and gives 750 x 500; for a channel 1000 x 1000
        // has 1 against about 2.29, so the height rules and gives 328 x 328.
        widthLimited = w / h >= W / H;
    } else {
        // Just one side is too large here, and shrinking it makes the other smaller still: 1500 x
        // 300 for a channel becomes 750 x 150.
        widthLimited = w > W;
    }
    if (widthLimited) return ui::Size{W, h * W / w};
    return ui::Size{w * H / h, H};
}

ui::ImagePtr TQShareFunction::imageScaledWithImage(const ui::ImagePtr& image, bool forChannel) {
    if (!image) return nullptr;
    ui::Size size = image->size();
    ui::Size target = scaledSizeFor(size, forChannel);
    // Exact comparison of doubles works because scaledSizeFor hands back the very same size when
    // nothing has to change.
    if (target.width == size.width && target.height == size.height) return image;
    return ui::Image::draw(target, 1, [&](ui::GraphicsContext& context) {
        context.drawImage(*image, ui::Rect{0, 0, target.width, target.height});
    });
}

std::optional<std::vector<ui::ImagePtr>> TQShareFunction::avatarTagImageViewAnimationArray(
    const std::optional<std::string>& tag) {
    // An absent tag gives nothing, whereas a tag without any frame file gives an empty list.
    if (!tag) return std::nullopt;
    std::vector<ui::ImagePtr> frames;
    for (int i = 1;; ++i) {
        char suffix[32];
        // Numbers below ten are padded to two digits: "_09" is followed by "_10". A gap in the
        // numbering hides the frames after it.
        std::snprintf(suffix, sizeof suffix, i < 10 ? "_0%d" : "_%d", i);
        auto frame = frameFile(*tag + suffix);
        if (!frame) break;
        frames.push_back(std::move(frame));
    }
    return frames;
}
