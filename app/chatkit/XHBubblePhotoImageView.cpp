#include "app/chatkit/XHBubblePhotoImageView.h"

#include <atomic>
#include <cmath>

#include "app/chatkit/XHPixelGrid.h"
#include "app/chatkit/XHRemoteImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/DerivedImageCache.h"

namespace {

// Variants of the shared derived-image cache: the picture cut to a bubble pointing to a side.
constexpr int64_t kCutToBubble = 1000;

}  // namespace

// One download this view asked for. A newer configuration cancels it, so a reused view never
// shows an older message's picture; a picture that comes before the view has a size waits here.
struct XHBubblePhotoImageView::Pending {
    std::string url;
    std::atomic<bool> cancelled{false};
    ui::ImagePtr kept;  // main thread only
};

XHBubblePhotoImageView::XHBubblePhotoImageView(ui::Rect frame) : ui::View(frame) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(true);
}

XHBubblePhotoImageView::~XHBubblePhotoImageView() {
    if (pending_) pending_->cancelled = true;
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
}

const std::shared_ptr<ui::ActivityIndicatorView>& XHBubblePhotoImageView::activityIndicatorView() {
    if (!activityIndicatorView_) {
        activityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
        activityIndicatorView_->setHidesWhenStopped(true);
        ui::Rect b = bounds();
        activityIndicatorView_->setCenter({b.width() / 2, b.height() / 2});
    }
    return activityIndicatorView_;
}

void XHBubblePhotoImageView::setMessagePhoto(ui::ImagePtr photo) {
    messagePhoto_ = std::move(photo);
    setNeedsDisplay();
}

void XHBubblePhotoImageView::configureMessagePhoto(ui::ImagePtr photo, const std::optional<std::string>& thumbnailUrl,
                                                   const std::optional<std::string>& /*originPhotoUrl*/,
                                                   int64_t bubbleMessageType) {
    bubbleMessageType_ = bubbleMessageType;
    setMessagePhoto(std::move(photo));
    if (pending_) pending_->cancelled = true;
    pending_.reset();
    if (!thumbnailUrl || thumbnailUrl->empty()) {
        if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
        return;
    }
    auto spinner = activityIndicatorView();
    if (spinner->superview().get() != this) addSubview(spinner);
    spinner->startAnimating();

    auto pending = std::make_shared<Pending>();
    pending->url = *thumbnailUrl;
    pending_ = pending;
    std::weak_ptr<XHBubblePhotoImageView> weak = std::static_pointer_cast<XHBubblePhotoImageView>(shared_from_this());
    // Runs on the loader's queue: it only hands the result to the main queue, never waits.
    XHRemoteImage::setImageWithURL(shared_from_this(), *thumbnailUrl, nullptr, false,
                                   [weak, pending](ui::ImagePtr picture, std::optional<std::string> url, fnd::MaybeError) {
                                       if (pending->cancelled || url != pending->url) return;
                                       fnd::DispatchQueue::main()->async([weak, pending, picture] {
                                           auto self = weak.lock();
                                           if (!self || pending->cancelled) return;
                                           if (!picture) {
                                               // A failed download keeps the old picture but stops the spinner;
                                               // a bubble with none shows the placeholder, so it reads as failed.
                                               if (self->activityIndicatorView_) self->activityIndicatorView_->stopAnimating();
                                               if (!self->messagePhoto()) self->setMessagePhoto(ui::Image::named(kFailedPicture));
                                               return;
                                           }
                                           if (self->bounds().width() > 0 && self->bounds().height() > 0)
                                               self->showThumbnailOf(picture);
                                           else
                                               pending->kept = picture;
                                       });
                                   });
}

void XHBubblePhotoImageView::showThumbnailOf(const ui::ImagePtr& picture) {
    // The centre of the picture filling a square twice the view's width in pixels.
    double side = std::floor(2 * bounds().width()) / 2;
    setMessagePhoto(side > 0 ? picture->scaledToFill({side, side}) : picture);
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
}

void XHBubblePhotoImageView::frameDidChange() {
    if (!pending_ || !pending_->kept || bounds().width() <= 0 || bounds().height() <= 0) return;
    auto picture = std::move(pending_->kept);
    pending_->kept.reset();
    showThumbnailOf(picture);
}

void XHBubblePhotoImageView::layoutSubviews() {
    if (activityIndicatorView_) activityIndicatorView_->setCenter({bounds().width() / 2, bounds().height() / 2});
}

ui::BezierPath XHBubblePhotoImageView::visiblePath(double W, double height, int64_t bubbleMessageType) {
    double H = height + 1;
    // The rounded picture area inset 8 (7 at the bottom of the height), plus the pointer.
    ui::BezierPath path = ui::BezierPath::roundedRect(ui::Rect(8, 8, W - 16, H - 16), 6);
    bool right = bubbleMessageType == XHBubbleMessageTypeSending;
    double inner = right ? W - 8 : 8;
    double dir = right ? 1 : -1;  // towards the outer edge
    double tipX = right ? W - 3.75 : 3.75;
    double r = std::sqrt(1.5 * 1.5 + 0.75 * 0.75);
    ui::BezierPath pointer;
    pointer.moveTo({inner - dir, 22});  // overlaps the picture's edge so no seam shows
    pointer.lineTo({inner, 22});
    pointer.lineTo({inner + dir * 5, 24.5});
    double a0 = std::atan2(24.5 - 26, (inner + dir * 5) - tipX);
    double a1 = std::atan2(27.5 - 26, (inner + dir * 5) - tipX);
    pointer.addArc({tipX, 26}, r, a0, a1, right);
    pointer.lineTo({inner, 30});
    pointer.lineTo({inner - dir, 30});
    pointer.close();
    path.appendPath(pointer);
    return path;
}

void XHBubblePhotoImageView::drawRect(ui::GraphicsContext& g, ui::Rect) {
    double W = bounds().width(), h = bounds().height();
    if (W <= 0 || h <= 0 || !messagePhoto_) return;
    ui::Rect area(0, 0, W, h);
    // Only the bubble shape is painted: the same as painting the picture and erasing the rest.
    auto cutOut = [&](ui::GraphicsContext& c) {
        c.saveState();
        c.clipToPath(visiblePath(W, h, bubbleMessageType_));
        c.drawImage(*messagePhoto_, area);
        c.restoreState();
    };
    if (!XHLandsOnWholePixels(g, area)) {
        cutOut(g);
        return;
    }
    // Scaling a photo down with a good filter and cutting it costs far more than copying the
    // result, and the same photo comes back on every paint and in every cell showing it.
    double scale = g.scale();
    ui::DerivedImageCache::Key key{int(std::lround(W * scale)), int(std::lround(h * scale)), scale,
                                   kCutToBubble + bubbleMessageType_};
    ui::ImagePtr cut = ui::DerivedImageCache::shared()->imageFor(messagePhoto_, key, [&] {
        return ui::Image::draw(area.size, scale, cutOut);
    });
    if (cut)
        g.drawImage(*cut, area);
    else
        cutOut(g);
}
