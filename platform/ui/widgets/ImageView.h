#pragma once

#include <memory>
#include <vector>

#include "platform/ui/image/Image.h"
#include "platform/ui/view/Observable.h"
#include "platform/ui/view/View.h"

namespace fnd {
class Timer;
}

namespace ui {

// Shows an image placed by the content mode; the highlighted image while highlighted; or,
// while animating, the frame of `animationImages` that the main clock says. An animated
// image (a GIF) plays by itself for ever. A view that is not animating shows its still image.
class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    // Sized to the image.
    explicit ImageView(ImagePtr image, ImagePtr highlightedImage = nullptr);
    ~ImageView() override;

    ImagePtr image() const { return image_.get(); }
    void setImage(ImagePtr image);
    // Observers hear of every setImage, after the change.
    Observable<ImagePtr>& imageProperty() { return image_; }
    ImagePtr highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);

    const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImagePtr> images);
    // Seconds for one pass through the frames; 0 means 1/30 s a frame.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { animationDuration_ = d; }
    // Passes before stopping; 0 repeats for ever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int n) { animationRepeatCount_ = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    // What is on screen now, and where it goes in the bounds.
    ImagePtr displayedImage() const;
    // Index into animationImages while animating, else -1.
    int currentFrameIndex() const;

    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    // Draws `picture` as drawRect draws what is displayed: placed by the content mode in the
    // bounds (the context's user space being the bounds space).
    void drawPicture(GraphicsContext& context, const ImagePtr& picture) const;
    bool hasCustomDrawing() const override { return true; }

private:
    double passDuration() const;
    void scheduleTicks(double interval);
    void stopTicks();

    Observable<ImagePtr> image_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
    std::vector<ImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    double animationStart_ = 0;
    double imageStart_ = 0;  // when an animated image was set
    std::shared_ptr<fnd::Timer> ticks_;

    // The picture (or animation frame) as it lands on the pixels it covers (shrunk or
    // resampled, a resizable one drawn at its size), taken from the shared derived-image cache
    // so that a frame does not scale or assemble it again; null where drawing it afresh is
    // as cheap or lands between pixels.
    static ImagePtr preparedCopy(const ImagePtr& image, Rect area, const GraphicsContext& context);
};

}  // namespace ui
