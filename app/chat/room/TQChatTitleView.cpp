#include "app/chat/room/TQChatTitleView.h"

#include <algorithm>

TQChatTitleView::TQChatTitleView() : ui::View(ui::Rect(0, 0, 200, kHeight)) {}

std::shared_ptr<TQChatTitleView> TQChatTitleView::init() {
    auto view = std::make_shared<TQChatTitleView>();
    view->load();
    return view;
}

void TQChatTitleView::awakeFromNib() {
    if (!titleView_) load();
}

void TQChatTitleView::load() {
    titleView_ = std::make_shared<ui::View>(bounds());
    titleView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    titleView_->setBackgroundColor(ui::Color::clear());
    auto info = std::make_shared<TQUserInfoView>(ui::Rect(0, 0, 200, kRowHeight));
    info->awakeFromNib();
    titleView_->addSubview(info);
    auto location = std::make_shared<TQActivityInfoView>(ui::Rect(0, kRowHeight, 200, kRowHeight));
    location->awakeFromNib();
    titleView_->addSubview(location);
    userInfoView_ = info;
    locInfoView_ = location;
    setBackgroundColor(ui::Color::clear());
    addSubview(titleView_);
}

double TQChatTitleView::layoutWithInfoWidth(double infoWidth, double locationWidth) {
    const double w = std::max(infoWidth, locationWidth);
    ui::Rect frame = this->frame();
    setFrame(ui::Rect(frame.x(), 0, w, kHeight));
    titleView_->setFrame(ui::Rect(0, 0, w, kHeight));
    if (auto info = userInfoView()) {
        info->setFrame(ui::Rect((w - infoWidth) / 2, 0, infoWidth, kRowHeight));
        info->layoutIfNeeded();
    }
    if (auto location = locInfoView()) location->setFrame(ui::Rect((w - locationWidth) / 2, kRowHeight, locationWidth, kRowHeight));
    return w;
}
