/*
 * Shows one picture fitted to its page and lets it be zoomed and scrolled. The image view sits in
 * a container, and the scroll view zooms that container, not the picture itself. A new image view,
 * or a new image in the present one, leads to the same reset: zoom back to 1, container sized to
 * the picture, zoom limits worked out again, container centred. The image is watched through an
 * observation token, so a picture that arrives late is fitted too.
 */
#include "app/spare/viewer/XHZoomingImageView.h"

#include <algorithm>

std::shared_ptr<XHZoomingImageView> XHZoomingImageView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<XHZoomingImageView>(frame);
    view->setup();
    return view;
}

XHZoomingImageView::~XHZoomingImageView() { imageToken_.reset(); }

void XHZoomingImageView::setup() {
    // Both initWithFrame and awakeFromNib lead here; a second run must not build a second scroll
    // view.
    if (scrollView_) return;
    setClipsToBounds(true);
    setContentMode(ui::ContentMode::ScaleAspectFill);
    scrollView_ = std::make_shared<ui::ScrollView>(bounds());
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // shared_from_this needs an owning shared_ptr, which is why this work cannot move into the
    // constructor.
    scrollView_->setDelegate(std::static_pointer_cast<XHZoomingImageView>(shared_from_this()));
    containerView_ = std::make_shared<ui::View>(bounds());
    scrollView_->addSubview(containerView_);
    addSubview(scrollView_);
}

void XHZoomingImageView::setImageView(const std::shared_ptr<ui::ImageView>& imageView) {
    if (imageView == imageView_) return;
    // The old observation ends first, so later image changes in the replaced view no longer resize
    // this page.
    imageToken_.reset();
    if (imageView_) imageView_->removeFromSuperview();
    imageView_ = imageView;
    if (!imageView_) return;
    imageView_->setFrame(imageView_->bounds());
    // The callback holds the page weakly; a strong capture would form a cycle through the token
    // the page owns.
    std::weak_ptr<XHZoomingImageView> weak = std::static_pointer_cast<XHZoomingImageView>(shared_from_this());
    imageToken_ = imageView_->imageProperty().observe([weak](const ui::ImagePtr&, const ui::ImagePtr&) {
        if (auto self = weak.lock()) self->imageDidChange();
    });
    containerView_->addSubview(imageView_);
    afterImageViewChange();
}

void XHZoomingImageView::afterImageViewChange() {
    // Zoom and transform go back to neutral before the container is measured, or the old zoom
    // would leak into the new sizes.
    scrollView_->setZoomScale(1);
    scrollView_->setContentOffset({0, 0});
    containerView_->setTransform(ui::AffineTransform());
    containerView_->setBounds(imageView_->bounds());
    containerView_->setFrame(ui::Rect({0, 0}, imageView_->bounds().size));
    resetZoomScale();
    scrollView_->setZoomScale(scrollView_->minimumZoomScale());
    scrollViewDidZoom(*scrollView_);
}

void XHZoomingImageView::setImage(const ui::ImagePtr& image) {
    if (!imageView_) {
        // The empty frame is only a start: the observer fits the view once the image is set.
        auto plain = std::make_shared<ui::ImageView>(ui::Rect());
        plain->setClipsToBounds(true);
        setImageView(plain);
    }
    imageView_->setImage(image);
}

bool XHZoomingImageView::isViewing() const {
    return scrollView_ && scrollView_->zoomScale() != scrollView_->minimumZoomScale();
}

void XHZoomingImageView::imageDidChange() {
    if (!imageView_) return;
    ui::Size size = imageView_->image() ? imageView_->image()->size() : bounds().size;
    ui::Rect box = scrollView_->frame();
    if (size.width <= 0 || size.height <= 0) return;
    // The smaller ratio makes the whole picture fit: 400x200 in a 100x100 box gives r = 0.25 and a
    // frame of 100x50.
    double r = std::min(box.width() / size.width, box.height() / size.height);
    imageView_->setFrame(ui::Rect(0, 0, size.width * r, size.height * r));
    afterImageViewChange();
}

void XHZoomingImageView::scrollViewDidZoom(ui::ScrollView& scrollView) {
    ui::EdgeInsets inset = scrollView.contentInset();
    ui::Rect f = scrollView.frame();
    double boxW = f.width() - inset.left - inset.right, boxH = f.height() - inset.top - inset.bottom;
    ui::Rect c = containerView_->frame();
    // A container smaller than the box is centred, a larger one is pinned to 0 so its edge stays
    // reachable by scrolling. A height of 50 in a box of 100 gives y = 25.
    containerView_->setFrame(ui::Rect(std::max(0.0, (boxW - c.width()) / 2), std::max(0.0, (boxH - c.height()) / 2),
                                      c.width(), c.height()));
}

void XHZoomingImageView::resetZoomScale() {
    if (!imageView_) return;
    ui::Rect sv = scrollView_->frame();
    ui::Rect iv = imageView_->frame();
    ui::Size image = imageView_->image() ? imageView_->image()->size() : iv.size;
    // Each axis allows enough zoom to fill the box or to reach the image's own size, whichever is
    // more. For 400x200 shown as 100x50 in a 100x100 box, rw = max(1, 4) = 4 and rh = max(2, 2) =
    // 2, so the maximum is 4.
    double rw = iv.width() > 0 && sv.width() > 0 ? std::max(sv.width() / iv.width(), image.width / sv.width()) : 1;
    double rh = iv.height() > 0 && sv.height() > 0 ? std::max(sv.height() / iv.height(), image.height / sv.height()) : 1;
    scrollView_->setContentSize(iv.size);
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(std::max({rw, rh, 1.0}));
}
