/*
 * Lays the page views side by side and links three parties: the title bar, the scroll position and
 * the host that drives page appearance. When a swipe comes to rest, the offset becomes a button
 * tag, the bar takes it and calls back selectedPageDidChange, and the host switches pages.
 * viewsInit and didMoveToSuperview may come in either order, since both end up with the pages
 * under a host once a screen is found.
 */
#include "app/shell/YVSegmentViewSubview.h"

#include <cmath>

#include "app/shell/YVSegmentPageHost.h"
#include "app/shell/YVSegmentViewButtonView.h"

YVSegmentViewSubview::YVSegmentViewSubview(ui::Rect frame) : ui::ScrollView(frame) {
    setBackgroundColor(ui::Color::whiteColor());
    setPagingEnabled(true);
    setBounces(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setUserInteractionEnabled(true);
    viewWidth_ = frame.size.width;
    viewHeight_ = frame.size.height;
}

YVSegmentViewSubview::~YVSegmentViewSubview() = default;

// Its own delegate; a weak reference to itself can only be had once it is owned.
void YVSegmentViewSubview::adoptDelegate() {
    // A delegate that is already set is kept.
    if (delegate()) return;
    auto self = std::static_pointer_cast<YVSegmentViewSubview>(shared_from_this());
    setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<ui::ScrollViewDelegate>(self)));
}

void YVSegmentViewSubview::viewsInit() {
    adoptDelegate();
    for (size_t i = 0; i < viewArr_.size(); ++i) {
        auto v = viewArr_[i]->view();
        v->setFrame(ui::Rect(double(i) * viewWidth_, 0, viewWidth_, viewHeight_));
        addSubview(v);
    }
    setContentSize({viewWidth_ * double(viewArr_.size()), viewHeight_});
    // Without a bar the last known index stays in use.
    if (auto bar = svButtonView()) visiblePage_ = long(bar->scrollViewSelectedButtonId() - YVSegmentViewButtonView::kFirstButtonTag);
    if (auto host = host_.lock()) {
        for (auto& p : viewArr_) host->addChildViewController(p);
        host->showPage(page(visiblePage_));
    } else {
        attachToScreen();
    }
}

// An index out of range gives null, which showPage takes as no visible page.
std::shared_ptr<ui::ViewController> YVSegmentViewSubview::page(long index) const {
    if (index < 0 || size_t(index) >= viewArr_.size()) return nullptr;
    return viewArr_[size_t(index)];
}

void YVSegmentViewSubview::selectedPageDidChange(long index) {
    visiblePage_ = index;
    if (auto host = host_.lock()) host->showPage(page(index));
}

void YVSegmentViewSubview::adjustTopScrollViewButton(ui::ScrollView& scrollView) {
    auto bar = svButtonView();
    if (!bar || viewWidth_ <= 0) return;
    bar->setButtonUnselected();
    // The offset becomes a tag by whole pages: with a width of 320, x = 640 gives 102, while x =
    // 500 gives 101.56 and is cut to 101. The old title has to be deselected before this line and
    // the new one selected after it, because both calls go by the stored tag.
    bar->setScrollViewSelectedButtonId(int64_t(std::trunc(scrollView.contentOffset().x / viewWidth_ + 100)));
    bar->setButtonSelected();
}

void YVSegmentViewSubview::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    adjustTopScrollViewButton(scrollView);
    loadData();
}

void YVSegmentViewSubview::scrollViewDidEndScrollingAnimation(ui::ScrollView&) { loadData(); }

void YVSegmentViewSubview::didMoveToSuperview() {
    adoptDelegate();
    attachToScreen();
}

// The nearest controller whose view holds the container becomes the pages' screen.
void YVSegmentViewSubview::attachToScreen() {
    std::shared_ptr<ui::ViewController> screen;
    // The search starts above the container, because the container's own controller is the host
    // made below.
    for (auto v = superview(); v && !screen; v = v->superview())
        screen = std::dynamic_pointer_cast<ui::ViewController>(v->controllerResponder());
    auto host = host_.lock();
    if (host && host->parentViewController() == screen) return;
    if (host) {
        // Pages leave the old host before it is dropped; one that has since moved to another
        // parent is left alone.
        for (auto& p : viewArr_)
            if (p->parentViewController() == host) p->removeFromParentViewController();
        host->removeFromParentViewController();
        host_.reset();
    }
    if (!screen) return;
    host = std::make_shared<YVSegmentPageHost>();
    host->setView(shared_from_this());
    for (auto& p : viewArr_) host->addChildViewController(p);
    host->showPage(page(visiblePage_));
    // This reference is weak: the local pointer keeps the host alive until the screen takes it as
    // a child.
    host_ = host;
    screen->addChildViewController(host);
}
