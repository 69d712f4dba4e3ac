/*
 * Makes the spinner and the retry button once, then switches between them by hiding everything and
 * revealing what the new status needs. Views must come from initWithFrame, because setStatus uses
 * both subviews unchecked and they exist only after buildSubviews.
 */
#include "app/chatkit/XHMessageStatusView.h"

#include "platform/ui/image/Image.h"

std::shared_ptr<XHMessageStatusView> XHMessageStatusView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<XHMessageStatusView>(frame);
    view->buildSubviews();
    return view;
}

void XHMessageStatusView::buildSubviews() {
    ui::Rect frame = this->frame();
    double w = frame.width();
    indicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    ui::Size s = indicatorView_->frame().size;
    indicatorView_->setCenter({w - s.width / 2 - 5, frame.height() / 2});
    indicatorView_->setTransform(ui::AffineTransform::scale(0.8, 0.8));
    addSubview(indicatorView_);

    retryButton_ = std::make_shared<ui::Button>(ui::Rect(w - 20 - 5, 0, 20, 20));
    retryButton_->setBackgroundImage(ui::Image::named("messageSendFail"), ui::ControlState::Normal);
    addSubview(retryButton_);
    // Replaces the field's initial Sending. Delivered takes the default branch, so a new view
    // shows nothing.
    setStatus(XHMessageSendStatusDelivered);
}

void XHMessageStatusView::setStatus(int64_t status) {
    status_ = status;
    indicatorView_->stopAnimating();
    indicatorView_->setHidden(true);
    // The label is optional: while it is null, Sent looks the same as Delivered.
    if (sentView_) sentView_->setHidden(true);
    retryButton_->setHidden(true);
    switch (status) {
        case XHMessageSendStatusSending:
            indicatorView_->setHidden(false);
            indicatorView_->startAnimating();
            break;
        case XHMessageSendStatusSent:
            if (sentView_) sentView_->setHidden(false);
            break;
        case XHMessageSendStatusFailed: retryButton_->setHidden(false); break;
        default: break;
    }
}
