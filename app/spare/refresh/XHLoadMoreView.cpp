/*
 * Shows a paging footer as a button with a spinner over it. make adds both children and ends in
 * the hidden idle state; startLoading and endLoading then switch visibility, title and spinner
 * together, and configuraManualState offers the button for a tap. The children are made on first
 * use, so each method can ask for them in any order.
 */
#include "app/spare/refresh/XHLoadMoreView.h"

std::shared_ptr<XHLoadMoreView> XHLoadMoreView::make(ui::Rect frame) {
    auto view = std::make_shared<XHLoadMoreView>(frame);
    view->setBackgroundColor(ui::Color::whiteColor());
    view->addSubview(view->loadMoreButton());
    view->addSubview(view->activityIndicatorView());
    view->endLoading();
    return view;
}

const std::shared_ptr<ui::Button>& XHLoadMoreView::loadMoreButton() {
    if (!loadMoreButton_) {
        ui::Rect b = bounds();
        loadMoreButton_ = std::make_shared<ui::Button>(ui::Rect(10, 5, b.width() - 20, b.height() - 10));
        loadMoreButton_->setTitleFont(ui::Font::systemFont(16));
        loadMoreButton_->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
        loadMoreButton_->setBackgroundColor(ui::Color::white(0.922, 1));
    }
    return loadMoreButton_;
}

const std::shared_ptr<ui::ActivityIndicatorView>& XHLoadMoreView::activityIndicatorView() {
    if (!activityIndicatorView_) {
        activityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
        activityIndicatorView_->setHidesWhenStopped(true);
        ui::Rect b = bounds();
        // The spinner sits a third of the way across, left of the button's middle: at 100 in a
        // view 300 wide.
        activityIndicatorView_->setCenter({b.width() / 3, b.height() / 2});
    }
    return activityIndicatorView_;
}

void XHLoadMoreView::startLoading() {
    setHidden(false);
    loadMoreButton()->setTitle(std::string(kLoadingTitle), ui::ControlState::Normal);
    activityIndicatorView()->startAnimating();
}

void XHLoadMoreView::endLoading() {
    setHidden(true);
    loadMoreButton()->setTitle(std::string(kNextPageTitle), ui::ControlState::Normal);
    activityIndicatorView()->stopAnimating();
}

void XHLoadMoreView::configuraManualState() {
    // The spinner is left as it is, so after endLoading the button appears alone.
    setHidden(false);
    loadMoreButton()->setTitle(std::string(kNextPageTitle), ui::ControlState::Normal);
}

void XHLoadMoreView::layoutSubviews() {
    // Repeats the geometry of the two accessors, which use the bounds just once at creation; a
    // change to one place needs the same change in the other.
    ui::Rect b = bounds();
    loadMoreButton()->setFrame(ui::Rect(10, 5, b.width() - 20, b.height() - 10));
    activityIndicatorView()->setCenter({b.width() / 3, b.height() / 2});
}
