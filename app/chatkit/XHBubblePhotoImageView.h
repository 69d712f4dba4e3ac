#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/chatkit/XHMessageTypes.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/view/View.h"

// The picture of a photo, video or location message, cut to a bubble with a pointer on the
// sender's side, and loaded from its thumbnail URL when one is given.
class XHBubblePhotoImageView : public ui::View {
public:
    // Shown when a picture could not be loaded and the view had none.
    static constexpr const char* kFailedPicture = "placeholderImage";

    explicit XHBubblePhotoImageView(ui::Rect frame = {});
    ~XHBubblePhotoImageView() override;

    void configureMessagePhoto(ui::ImagePtr photo, const std::optional<std::string>& thumbnailUrl,
                               const std::optional<std::string>& originPhotoUrl, int64_t bubbleMessageType);

    const ui::ImagePtr& messagePhoto() const { return messagePhoto_; }
    void setMessagePhoto(ui::ImagePtr photo);
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView();
    int64_t bubbleMessageType() const { return bubbleMessageType_; }

    // What stays of the picture: a rectangle inset 8 (7 at the bottom) with corners of 6, and
    // the pointer on the sender's side reaching about 2 points from the edge.
    static ui::BezierPath visiblePath(double width, double height, int64_t bubbleMessageType);

    void layoutSubviews() override;
    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

protected:
    void frameDidChange() override;

private:
    struct Pending;
    void showThumbnailOf(const ui::ImagePtr& picture);

    ui::ImagePtr messagePhoto_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
    int64_t bubbleMessageType_ = XHBubbleMessageTypeSending;
    std::shared_ptr<Pending> pending_;  // the download asked for last
};
