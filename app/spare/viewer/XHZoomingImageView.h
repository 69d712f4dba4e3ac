#pragma once

#include <memory>

#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/scroll/ScrollViewDelegate.h"
#include "platform/ui/view/Observable.h"
#include "platform/ui/widgets/ImageView.h"

// One page of the image viewer: an image view in a container that zooms inside a scroll view
// and stays centred.
class XHZoomingImageView : public ui::View, public ui::ScrollViewDelegate {
public:
    static std::shared_ptr<XHZoomingImageView> initWithFrame(ui::Rect frame);
    explicit XHZoomingImageView(ui::Rect frame) : ui::View(frame) {}
    ~XHZoomingImageView() override;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    void setImageView(const std::shared_ptr<ui::ImageView>& imageView);
    ui::ImagePtr image() const { return imageView_ ? imageView_->image() : nullptr; }
    void setImage(const ui::ImagePtr& image);
    // Zoomed in: the zoom scale differs from the minimum.
    bool isViewing() const;

    void awakeFromNib() override { setup(); }

    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return containerView_; }
    void scrollViewDidZoom(ui::ScrollView&) override;

    void imageDidChange();
    void resetZoomScale();

private:
    void setup();
    void afterImageViewChange();

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ui::ImageView> imageView_;
    ui::ObservationToken imageToken_;
};
