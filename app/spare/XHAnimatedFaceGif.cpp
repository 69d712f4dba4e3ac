#include "app/spare/XHAnimatedFaceGif.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "platform/ui/image/ImageSource.h"

namespace {

// A frame's delay in hundredths of a second; frames without a usable delay count as one.
int centiseconds(const ui::ImageSource& source, size_t index) {
    auto gif = source.gifPropertiesAtIndex(index);
    if (!gif) return 1;
    double delay = gif->unclampedDelayTime != 0 ? gif->unclampedDelayTime : gif->delayTime;
    if (!(delay > 0)) return 1;
    return std::max(1, static_cast<int>(std::lround(delay * 100)));
}

ui::ImagePtr animatedImage(const std::shared_ptr<ui::ImageSource>& source) {
    if (!source || source->count() == 0) return nullptr;
    std::vector<int> delays;
    for (size_t i = 0; i < source->count(); ++i) delays.push_back(centiseconds(*source, i));
    int step = 0;
    long total = 0;
    for (int d : delays) {
        step = std::gcd(step, d);
        total += d;
    }
    // A hostile file could ask for millions of repeats (one long delay beside a 0.01-s one).
    long slots = 0;
    for (int d : delays) slots += d / step;
    if (slots > XHAnimatedFaceGif::kMaxFrameSlots) return nullptr;
    std::vector<ui::ImagePtr> frames;
    for (size_t i = 0; i < source->count(); ++i) {
        auto frame = source->imageAtIndex(i);
        if (!frame) continue;
        for (int k = 0; k < delays[i] / step; ++k) frames.push_back(frame);
    }
    if (frames.empty()) return nullptr;
    return ui::Image::animated(std::move(frames), total / 100.0);
}

}  // namespace

ui::ImagePtr XHAnimatedFaceGif::animatedImageWithAnimatedGIFData(const fnd::Data& data) {
    return animatedImage(ui::ImageSource::createWithData(data));
}

ui::ImagePtr XHAnimatedFaceGif::animatedImageWithAnimatedGIFURL(const std::string& url) {
    return animatedImage(ui::ImageSource::createWithURL(url));
}
