/*
 * Stacks two centred pills, user info above location, in a container as wide as the wider one. The
 * caller measures both and passes the widths to layoutWithInfoWidth, which stores them and sizes
 * the view. Later layout passes refit from the stored widths, so a narrow bar shrinks the pills
 * and a wider one gives the space back.
 */
#include "app/chat/room/TQChatTitleView.h"

#include <algorithm>

TQChatTitleView::TQChatTitleView() : ui::View(ui::Rect(0, 0, 200, kHeight)) {}

std::shared_ptr<TQChatTitleView> TQChatTitleView::init() {
    auto view = std::make_shared<TQChatTitleView>();
    view->load();
    return view;
}

void TQChatTitleView::awakeFromNib() {
    // A view made by init already has its container; loading again would stack a second one on
    // top.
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
    infoWidth_ = infoWidth;
    locationWidth_ = locationWidth;
    auto location = locInfoView();
    auto place = location ? location->infoLabel() : nullptr;
    // Remembered before fitPills cuts the label, so later fits start from the full width instead
    // of an already shortened one.
    placeWidth_ = place ? place->frame().width() : 0;

    const double w = std::max(infoWidth, locationWidth);
    ui::Rect frame = this->frame();
    setFrame(ui::Rect(frame.x(), 0, w, kHeight));
    fitPills(w);
    return w;
}

void TQChatTitleView::layoutSubviews() { fitPills(bounds().width()); }

void TQChatTitleView::fitPills(double width) {
    if (!titleView_) return;
    width = std::max(0.0, width);
    titleView_->setFrame(ui::Rect(0, 0, width, kHeight));
    if (auto info = userInfoView()) {
        // The name pill fits its name and title into the width it is given.
        const double shown = std::min(infoWidth_, width);
        info->setFrame(ui::Rect((width - shown) / 2, 0, shown, kRowHeight));
        info->setNeedsLayout();
        info->layoutIfNeeded();
    }
    if (auto location = locInfoView()) {
        const double shown = std::min(locationWidth_, width);
        if (auto label = location->infoLabel()) {
            ui::Rect f = label->frame();
            // The label alone takes the loss: with locationWidth_ 120, placeWidth_ 90 and a width
            // of 100, shown is 100 and the label gets 90 - 20 = 70.
            f.size.width = std::max(0.0, placeWidth_ - (locationWidth_ - shown));
            label->setFrame(f);
        }
        location->setFrame(ui::Rect((width - shown) / 2, kRowHeight, shown, kRowHeight));
    }
}
