/*
 * Builds a status bar from an icon and a text label. The factory calls setup after construction,
 * and setup gets both children through accessors that make them on first use. The label accessor
 * asks for the icon first, because its position follows from the icon's right edge.
 */
#include "app/spare/chatlist/LZStatusView.h"

std::shared_ptr<LZStatusView> LZStatusView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<LZStatusView>(frame);
    view->setup();
    return view;
}

void LZStatusView::setup() {
    setBackgroundColor(ui::Color::rgb(255, 199, 199, 1));
    addSubview(statusImageView());
    addSubview(statusLabel());
}

const std::shared_ptr<ui::ImageView>& LZStatusView::statusImageView() {
    if (!statusImageView_) {
        statusImageView_ = std::make_shared<ui::ImageView>(ui::Rect(15, 12, 20, 20));
        statusImageView_->setImage(ui::Image::named("messageSendFail"));
    }
    return statusImageView_;
}

const std::shared_ptr<ui::Label>& LZStatusView::statusLabel() {
    if (!statusLabel_) {
        double right = statusImageView()->frame().maxX();
        // For a width of 320 the icon ends at 35, so the label starts at 40, is 265 wide and
        // leaves 15 on the right.
        statusLabel_ = std::make_shared<ui::Label>(ui::Rect(right + 5, 0, bounds().width() - right - 15 - 5, kHeight));
        statusLabel_->setFont(ui::Font::systemFont(15));
        statusLabel_->setTextColor(ui::Color::gray());
        statusLabel_->setText(kText);
    }
    return statusLabel_;
}
