/*
 * Makes a few image views look like an endless loop. Scrolling a full page either way moves the
 * current page number, wrapping at the ends, and a refresh then rebuilds the three views around it
 * and jumps back to the middle page. Page numbers run from 1 to the total, while the page control
 * and the delegate count from 0.
 */
#include "app/shell/YVCycleScrollview.h"

#include <cmath>

#include "platform/ui/touch/TapGestureRecognizer.h"

std::shared_ptr<YVCycleScrollview> YVCycleScrollview::initWithFrame(ui::Rect frame, int64_t direction, Pictures pictures) {
    auto carousel = std::make_shared<YVCycleScrollview>(frame, direction, std::move(pictures));
    // Kept out of the constructor because build calls shared_from_this, which works only once a
    // shared_ptr owns the object.
    carousel->build();
    return carousel;
}

// The page count is taken once, here, and from the member, since the parameter has been moved from
// by then. A null array becomes an empty one, so pictures_ is never null.
YVCycleScrollview::YVCycleScrollview(ui::Rect frame, int64_t direction, Pictures pictures)
    : ui::View(frame),
      pictures_(pictures ? std::move(pictures) : std::make_shared<std::vector<ui::ImagePtr>>()),
      totalPages_(int64_t(pictures_->size())),
      direction_(direction) {}

void YVCycleScrollview::build() {
    const ui::Size size = frame().size;
    // Laid out on the carousel's own bounds, wherever the carousel is placed.
    scrollFrame_ = ui::Rect(0, 0, size.width, size.height);
    scrollView_ = std::make_shared<ui::ScrollView>(scrollFrame_);
    scrollView_->setBackgroundColor(ui::Color::clear());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setPagingEnabled(true);
    scrollView_->setIndicatorStyle(ui::ScrollIndicatorStyle::White);
    auto self = std::static_pointer_cast<YVCycleScrollview>(shared_from_this());
    // Weak, as the carousel owns the scroll view and a strong pointer back would keep both alive
    // for good.
    scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::ScrollViewDelegate>(self)));
    // Any direction other than kVertical is laid out sideways.
    if (direction_ == kVertical) scrollView_->setContentSize({size.width, 3 * size.height});
    else scrollView_->setContentSize({3 * size.width, size.height});
    addSubview(scrollView_);

    std::weak_ptr<YVCycleScrollview> weak = self;
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto s = weak.lock()) s->selectImageAction();
    });
    tap->setNumberOfTapsRequired(1);
    scrollView_->addGestureRecognizer(tap);

    pageControl_ = std::make_shared<ui::PageControl>(ui::Rect(0, size.height - kPageControlHeight, size.width, kPageControlHeight));
    pageControl_->setUserInteractionEnabled(false);
    pageControl_->setNumberOfPages(long(totalPages_));
    addSubview(pageControl_);

    refreshScrollView();
}

// Wraps one step past either end: with 5 pages, 0 becomes 5 and 6 becomes 1. Larger jumps are not
// wrapped.
int64_t YVCycleScrollview::validPageValue(int64_t value) const {
    if (value == 0) return totalPages_;
    if (value == totalPages_ + 1) return 1;
    return value;
}

void YVCycleScrollview::getDisplayImagesWithCurpage(int64_t page) {
    curImages_.clear();
    auto picture = [this](int64_t p) -> ui::ImagePtr {
        // The caller promised to keep its count; a shorter array shows nothing there.
        if (p < 1 || size_t(p) > pictures_->size()) return nullptr;
        return (*pictures_)[size_t(p - 1)];
    };
    // On page 1 of 5 this yields pictures 5, 1 and 2; with a single picture all three slots show
    // it.
    curImages_.push_back(picture(validPageValue(page - 1)));
    curImages_.push_back(picture(page));
    curImages_.push_back(picture(validPageValue(page + 1)));
}

void YVCycleScrollview::refreshScrollView() {
    if (!scrollView_) return;
    pageControl_->setCurrentPage(long(curPage_ - 1));
    // Works on a copy of the list, because removing a view changes the scroll view's own.
    auto old = scrollView_->subviews();
    for (auto& v : old) v->removeFromSuperview();
    getDisplayImagesWithCurpage(curPage_);
    const ui::Size size = scrollFrame_.size;
    for (size_t i = 0; i < curImages_.size(); ++i) {
        auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, size.width, size.height));
        view->setUserInteractionEnabled(true);
        view->setContentMode(ui::ContentMode::ScaleAspectFill);
        view->setClipsToBounds(true);
        view->setImage(curImages_[i]);
        if (direction_ == kVertical) view->setFrame(ui::Rect(0, size.height * double(i), size.width, size.height));
        else view->setFrame(ui::Rect(size.width * double(i), 0, size.width, size.height));
        scrollView_->addSubview(view);
    }
    // The middle offset lies between both turning points in scrollViewDidScroll, for example 320
    // between 0 and 640, so this jump does not itself turn a page.
    if (direction_ == kVertical) scrollView_->setContentOffset({0, size.height});
    else scrollView_->setContentOffset({size.width, 0});
}

// Each refresh makes new views, so a list taken earlier no longer matches what is shown.
std::vector<std::shared_ptr<ui::ImageView>> YVCycleScrollview::imageViews() const {
    std::vector<std::shared_ptr<ui::ImageView>> out;
    if (scrollView_) out = scrollView_->subviewsOfType<ui::ImageView>();
    return out;
}

void YVCycleScrollview::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (totalPages_ <= 0) return;
    const ui::Size size = scrollFrame_.size;
    // Whole points both ways and ≥: an offset with a fraction never equals the far page exactly.
    const double along = direction_ == kVertical ? std::trunc(scrollView.contentOffset().y)
                                                 : std::trunc(scrollView.contentOffset().x);
    const double extent = direction_ == kVertical ? size.height : size.width;
    // With a width of 320 the next page counts as reached from 640 on; from the last page
    // validPageValue leads back to 1.
    if (along >= std::trunc(2 * extent)) {
        curPage_ = validPageValue(curPage_ + 1);
        refreshScrollView();
    } else if (along <= 0) {
        curPage_ = validPageValue(curPage_ - 1);
        refreshScrollView();
    }
}

void YVCycleScrollview::selectImageAction() {
    // The page control was set to curPage_ - 1 by the last refresh, so the delegate gets a 0-based
    // index.
    if (auto d = delegate()) d->cycleScrollView(*this, int64_t(pageControl_->currentPage()));
}
