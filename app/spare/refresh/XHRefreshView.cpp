/*
 * Builds the header's arc and labels at first use and places them as a chain: the arc from the
 * bounds, the state label from the arc, the time label from the state label. The getters only
 * create the views; whoever shows the header must add them as subviews.
 */
#include "app/spare/refresh/XHRefreshView.h"

XHRefreshView::XHRefreshView(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::Color::whiteColor()); }

const std::shared_ptr<XHRefreshCircleView>& XHRefreshView::refreshCircleView() {
    if (!refreshCircleView_) {
        ui::Rect b = bounds();
        // In a 320 by 60 header the arc lands at x = 110, y = 15, left of centre to leave room for
        // the text.
        refreshCircleView_ =
            std::make_shared<XHRefreshCircleView>(ui::Rect((b.width() - 20) / 2 - 40, (b.height() - 20) / 2 - 5, 20, 20));
    }
    return refreshCircleView_;
}

const std::shared_ptr<ui::Label>& XHRefreshView::stateLabel() {
    if (!stateLabel_) {
        // With the arc at 110, the label starts at 110 + 20 + 5 = 135.
        ui::Rect circle = refreshCircleView()->frame();
        stateLabel_ = std::make_shared<ui::Label>(ui::Rect(circle.maxX() + 5, circle.minY(), 160, 14));
        stateLabel_->setBackgroundColor(ui::Color::clear());
        stateLabel_->setFont(ui::Font::systemFont(14));
        stateLabel_->setTextColor(ui::Color::black());
    }
    return stateLabel_;
}

const std::shared_ptr<ui::Label>& XHRefreshView::timeLabel() {
    if (!timeLabel_) {
        ui::Rect state = stateLabel()->frame();
        timeLabel_ = std::make_shared<ui::Label>(ui::Rect(state.x(), state.minY() + state.height() + 6, state.width(), state.height()));
        timeLabel_->setBackgroundColor(ui::Color::clear());
        timeLabel_->setFont(ui::Font::systemFont(11));
        timeLabel_->setTextColor(ui::Color::white(0.659, 1));
    }
    return timeLabel_;
}

// Repeats the getters' formulas for the current bounds, so a change to one must be made in both.
void XHRefreshView::layoutSubviews() {
    ui::Rect b = bounds();
    refreshCircleView()->setFrame(ui::Rect((b.width() - 20) / 2 - 40, (b.height() - 20) / 2 - 5, 20, 20));
    ui::Rect circle = refreshCircleView_->frame();
    stateLabel()->setFrame(ui::Rect(circle.maxX() + 5, circle.minY(), 160, 14));
    ui::Rect state = stateLabel_->frame();
    timeLabel()->setFrame(ui::Rect(state.x(), state.minY() + state.height() + 6, state.width(), state.height()));
}
