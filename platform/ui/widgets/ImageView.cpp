/*
 * Draws a still image, an animated image or a sequence of separate images, choosing the frame from
 * the clock at the moment of painting. A running sequence comes first, then the highlighted image,
 * then the plain one. The repeating timer only asks for repaints and notices when a sequence has
 * run out, so a late tick delays a frame but doesn't shift the timing. Drawing goes through a
 * cached copy at pixel size where the placement calls for one.
 */
#include "platform/ui/widgets/ImageView.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/DerivedImageCache.h"
#include "platform/ui/render/ContentModeLayout.h"
#include "platform/ui/widgets/ImageViewPlacement.h"

namespace ui {

namespace {

double now() { return fnd::Clock::shared().monotonic(); }

// The frame of an animated image `elapsed` seconds after it started, looping.
ImagePtr frameOfAnimatedImage(const ImagePtr& image, double elapsed) {
    if (!image || !image->isAnimated() || image->duration() <= 0) return image;
    // With frames of 0.1, 0.2 and 0.3 s, an elapsed 0.75 wraps to 0.15; taking off the first 0.1
    // leaves 0.05, which falls in the second frame.
    double t = std::fmod(std::max(0.0, elapsed), image->duration());
    const auto& durations = image->frameDurations();
    for (size_t i = 0; i < image->frames().size(); ++i) {
        // A frame without a listed duration counts as zero and is passed over.
        double d = i < durations.size() ? durations[i] : 0;
        if (t < d) return image->frames()[i];
        t -= d;
    }
    // Reached when the listed durations add up to less than t, for example through rounding.
    return image->frames().back();
}

}  // namespace

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

// No shared_ptr owns the view yet, so the setImage call here starts no timer even for an animated
// image.
ImageView::ImageView(ImagePtr image, ImagePtr highlightedImage) : ImageView(Rect()) {
    if (image) setFrame(Rect(Point{}, image->size()));
    setImage(std::move(image));
    highlightedImage_ = std::move(highlightedImage);
}

ImageView::~ImageView() { stopTicks(); }

void ImageView::setImage(ImagePtr image) {
    bool animated = image && image->isAnimated();
    // A new animated image starts from its first frame.
    if (animated) imageStart_ = now();
    image_.set(std::move(image));
    if (animated && !animating_) {
        // The interval is the average frame time: 0.6 s over 3 frames ticks every 0.2 s. A running
        // sequence keeps its own timer, hence the animating_ test.
        scheduleTicks(image_.get()->duration() / double(image_.get()->frames().size()));
    } else if (!animating_) {
        stopTicks();
    }
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
    // Null entries are dropped so that each index up to the size names a real picture.
    std::erase(images, nullptr);
    animationImages_ = std::move(images);
    if (animationImages_.empty()) stopAnimating();
    setNeedsDisplay();
}

double ImageView::passDuration() const {
    if (animationDuration_ > 0) return animationDuration_;
    // Without a set duration the sequence runs at 30 images a second, so 15 images take 0.5 s.
    return double(animationImages_.size()) / 30.0;
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) return;
    animating_ = true;
    // Calling this during a run starts the sequence over from its first image.
    animationStart_ = now();
    scheduleTicks(passDuration() / double(animationImages_.size()));
    setNeedsDisplay();
}

void ImageView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    stopTicks();
    // An animated image was hidden behind the sequence and needs its ticks back. Its start time is
    // untouched, so it resumes where the clock puts it.
    if (image_.get() && image_.get()->isAnimated()) scheduleTicks(image_.get()->duration() / double(image_.get()->frames().size()));
    setNeedsDisplay();
}

// A repeat count of zero or less means endless. With 2 repeats of a 0.5 s pass it turns false
// after 1 s, even if the timer has not yet cleared animating_.
bool ImageView::isAnimating() const {
    if (!animating_ || animationImages_.empty()) return false;
    if (animationRepeatCount_ <= 0) return true;
    return now() - animationStart_ < passDuration() * animationRepeatCount_;
}

int ImageView::currentFrameIndex() const {
    if (!isAnimating()) return -1;
    double pass = passDuration();
    size_t n = animationImages_.size();
    if (pass <= 0) return 0;
    double t = std::fmod(now() - animationStart_, pass);
    // The small addend keeps a quotient such as 2.9999999999 from rounding down to the previous
    // frame. It can also push the result to n, so the next line caps it.
    size_t index = static_cast<size_t>(std::floor(t / (pass / double(n)) + 1e-9));
    return int(std::min(index, n - 1));
}

ImagePtr ImageView::displayedImage() const {
    int frame = currentFrameIndex();
    if (frame >= 0) return animationImages_[size_t(frame)];
    ImagePtr still = highlighted_ && highlightedImage_ ? highlightedImage_ : image_.get();
    return frameOfAnimatedImage(still, now() - imageStart_);
}

Size ImageView::sizeThatFits(Size) const {
    ImagePtr img = image_.get();
    return img ? img->size() : Size{};
}

void ImageView::drawRect(GraphicsContext& g, Rect) { drawPicture(g, displayedImage()); }

void ImageView::drawPicture(GraphicsContext& g, const ImagePtr& img) const {
    if (!img) return;
    Rect area = contentRect(contentMode(), img->size(), bounds());
    if (ImagePtr copy = preparedCopy(img, area, g)) {
        g.drawImage(*copy, area);
        return;
    }
    g.drawImage(*img, area);
}

ImagePtr ImageView::preparedCopy(const ImagePtr& image, Rect area, const GraphicsContext& g) {
    double scale = g.scale();
    if (!imagePlacement(*image, area, g.ctm(), scale).preparedCopy) return nullptr;
    // Size is rounded to whole pixels and turned back into points: width 33.3 at scale 2 becomes
    // 67 pixels, or 33.5 points. Areas that round to the same pixels share a key.
    double pw = std::round(area.size.width * scale), ph = std::round(area.size.height * scale);
    DerivedImageCache::Key key{int(pw), int(ph), scale, image->isResizable() ? 1 : 0};
    return DerivedImageCache::shared()->imageFor(image, key, [&] {
        Size target{pw / scale, ph / scale};
        return Image::draw(target, scale, [&](GraphicsContext& c) {
            c.drawImage(*image, Rect(0, 0, target.width, target.height));
        });
    });
}

// The previous timer is stopped first, so the view has at most one, and an unusable interval
// leaves it with none.
void ImageView::scheduleTicks(double interval) {
    stopTicks();
    // Not yet owned (still in the constructor): painters read the frame from the clock anyway.
    if (!(interval > 0) || weak_from_this().expired()) return;
    // Repaint requests at each frame; the frame itself comes from the clock.
    std::weak_ptr<View> weak = weak_from_this();
    // The timer holds the view weakly, so it doesn't keep it alive, and it ends itself once the
    // view is gone.
    ticks_ = fnd::Timer::scheduled(interval, true, [weak](fnd::Timer& timer) {
        auto view = std::dynamic_pointer_cast<ImageView>(weak.lock());
        if (!view) {
            timer.invalidate();
            return;
        }
        view->setNeedsDisplay();
        bool imageAnimates = view->image() && view->image()->isAnimated();
        // The repeats have run out. The repaint requested above then shows the still image, and
        // the timer goes on only if that image is animated.
        if (view->animating_ && !view->isAnimating()) {
            view->animating_ = false;
            if (!imageAnimates) view->stopTicks();
        }
    });
}

void ImageView::stopTicks() {
    if (ticks_) ticks_->invalidate();
    ticks_.reset();
}

}  // namespace ui
