/*
 * Runs a small state machine driven by the scroll view's offset. A drag beyond the threshold arms
 * the header, and the first offset change after the finger lifts starts the refresh, widens the
 * top inset and calls the delegate. The owner must later call endPullDownRefreshing, which brings
 * back the inset and, after a delay, the idle state. Page loads use the same state but their own
 * flag, loadMoreRefreshing_, so the code can tell which kind of loading is running.
 */
#include "app/spare/refresh/XHRefreshControl.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/app/Screen.h"

// Set-up is a second step because it uses weak_from_this, which yields nothing until a shared_ptr
// owns the control. A control built by the constructor alone watches nothing.
std::shared_ptr<XHRefreshControl> XHRefreshControl::initWithScrollView(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                                       std::weak_ptr<XHRefreshControlDelegate> delegate) {
    auto control = std::make_shared<XHRefreshControl>(scrollView, std::move(delegate));
    control->setup();
    return control;
}

XHRefreshControl::XHRefreshControl(std::shared_ptr<ui::ScrollView> scrollView,
                                   std::weak_ptr<XHRefreshControlDelegate> delegate)
    : delegate_(std::move(delegate)), scrollView_(std::move(scrollView)) {}

XHRefreshControl::~XHRefreshControl() {
    delegate_.reset();
    removeObserverWithScrollView();
}

// ---- the delegate's answers, asked anew at every use ----

bool XHRefreshControl::isLoading() {
    auto d = delegate();
    return d && d->isLoading();
}

bool XHRefreshControl::isPullDownRefreshed() {
    auto d = delegate();
    return d ? d->isPullDownRefreshed().value_or(true) : true;
}

bool XHRefreshControl::isLoadMoreRefreshed() {
    auto d = delegate();
    return d ? d->isLoadMoreRefreshed().value_or(true) : true;
}

double XHRefreshControl::getAdaptorHeight() {
    auto d = delegate();
    return d && d->keepiOS7NewApiCharacter().value_or(false) ? 64 : 0;
}

// Either 64 + 60 = 124 or just 60. This is also the largest top inset held during a refresh.
double XHRefreshControl::refreshTotalPixels() { return getAdaptorHeight() + kHeaderHeight; }

int64_t XHRefreshControl::autoLoadMoreRefreshedCount() {
    auto d = delegate();
    return d ? d->autoLoadMoreRefreshedCountConverManual().value_or(5) : 5;
}

int64_t XHRefreshControl::refreshViewLayerType() {
    auto d = delegate();
    return d ? d->refreshViewLayerType().value_or(XHRefreshHeaderPlacementInside) : XHRefreshHeaderPlacementInside;
}

// ---- views ----

const std::shared_ptr<XHRefreshView>& XHRefreshControl::refreshView() {
    if (!refreshView_) {
        // The placement is read once, when the header is made; a later change in the delegate's
        // answer does not move the header.
        int64_t placement = refreshViewLayerType();
        double y = placement == XHRefreshHeaderPlacementInside ? -kHeaderHeight : originalTopInset_;
        double width = ui::Screen::mainScreen()->bounds().width();
        refreshView_ = std::make_shared<XHRefreshView>(ui::Rect(0, y, width, kHeaderHeight));
        refreshView_->setBackgroundColor(ui::Color::clear());
        auto circle = refreshView_->refreshCircleView();
        // Matches the cap of 40 used when the circle is redrawn, so a full pull gives the full
        // sweep.
        circle->heightBeginToRefresh = 40;
        circle->offsetY = 0;
        circle->isRefreshViewOnTableView = placement != XHRefreshHeaderPlacementInside;
        refreshView_->addSubview(circle);
        refreshView_->addSubview(refreshView_->stateLabel());
        refreshView_->addSubview(refreshView_->timeLabel());
    }
    return refreshView_;
}

const std::shared_ptr<XHLoadMoreView>& XHRefreshControl::loadMoreView() {
    if (!loadMoreView_) {
        double width = ui::Screen::mainScreen()->bounds().width();
        loadMoreView_ = XHLoadMoreView::make(ui::Rect(0, 0, width, kFooterHeight));
        // The control owns the footer and its button, so a strong pointer in the button's action
        // would keep the control alive for ever.
        std::weak_ptr<XHRefreshControl> weak = weak_from_this();
        loadMoreView_->loadMoreButton()->addTarget(
            weak, "loadMoreButtonClciked:",
            [weak](const std::shared_ptr<ui::Control>&) {
                if (auto self = weak.lock()) self->loadMoreButtonClciked();
            },
            ui::ControlEvent::TouchUpInside);
    }
    return loadMoreView_;
}

// ---- set-up and observation ----

void XHRefreshControl::setup() {
    // Must come before the first setRefreshState: that call makes the header, which may take its y
    // from this inset. The pull threshold is measured from it too.
    originalTopInset_ = scrollView_->contentInset().top;
    setRefreshState(XHRefreshStateIdle);
    configuraObserverWithScrollView(scrollView_);

    int64_t placement = refreshViewLayerType();
    if (placement == XHRefreshHeaderPlacementBehind) {
        scrollView_->setBackgroundColor(ui::Color::clear());
        // The header shows through the scroll view; without a superview it has nowhere to go.
        if (isPullDownRefreshed())
            if (auto superview = scrollView_->superview()) superview->insertSubviewBelow(refreshView(), scrollView_);
    } else if (placement == XHRefreshHeaderPlacementInside) {
        if (isPullDownRefreshed()) scrollView_->addSubview(refreshView());
    }
    // The footer is added at y 0 and gets its real place from contentSizeDidChange.
    if (isLoadMoreRefreshed()) scrollView_->addSubview(loadMoreView());
}

void XHRefreshControl::configuraObserverWithScrollView(const std::shared_ptr<ui::ScrollView>& scrollView) {
    std::weak_ptr<XHRefreshControl> weak = weak_from_this();
    offsetToken_ = scrollView->contentOffsetObservable().observe([weak](const ui::Point& now, const ui::Point&) {
        if (auto self = weak.lock()) self->contentOffsetDidChange(now);
    });
    // An inset change changes nothing, but it is watched like the other two.
    insetToken_ = scrollView->contentInsetObservable().observe([](const ui::EdgeInsets&, const ui::EdgeInsets&) {});
    sizeToken_ = scrollView->contentSizeObservable().observe([weak](const ui::Size& now, const ui::Size&) {
        if (auto self = weak.lock()) self->contentSizeDidChange(now);
    });
}

void XHRefreshControl::removeObserverWithScrollView() {
    offsetToken_.reset();
    insetToken_.reset();
    sizeToken_.reset();
}

// ---- state ----

void XHRefreshControl::setRefreshState(int64_t state) {
    // refreshState_ is written only after the switch, so the cases can still see the state being
    // left. The refreshing case depends on that.
    switch (state) {
        case XHRefreshStateArmed: refreshView()->stateLabel()->setText(kArmedText); break;
        case XHRefreshStateIdle:
        case XHRefreshStateTracking: refreshView()->stateLabel()->setText(kPullText); break;
        case XHRefreshStateRefreshing:
            // A page load also enters this state, but with pullDownRefreshing_ false, so the
            // header's text, inset and arc stay as they are.
            if (pullDownRefreshing_) {
                refreshView()->stateLabel()->setText(kLoadingText);
                setScrollViewContentInsetForLoading();
                // Only the step from armed to refreshing starts the spin and calls the delegate.
                // Entering from another state changes just the text and the inset.
                if (refreshState_ == XHRefreshStateArmed) animationRefreshCircleView();
            }
            break;
        default: break;
    }
    refreshState_ = state;
}

void XHRefreshControl::redrawCircle(double offsetY) {
    auto circle = refreshView()->refreshCircleView();
    circle->offsetY = offsetY;
    circle->setNeedsDisplay();
}

void XHRefreshControl::animationRefreshCircleView() {
    auto circle = refreshView()->refreshCircleView();
    // A refresh started by code has had no pull to draw the arc, so it is filled before it spins.
    if (circle->offsetY != 40) redrawCircle(40);
    circle->layer().removeAllAnimations();
    circle->layer().addAnimation(XHRefreshCircleView::repeatRotateAnimation(), "rotateAnimation");
    callBeginPullDownRefreshing();
}

void XHRefreshControl::callBeginPullDownRefreshing() {
    // Each pull-down refresh gives the automatic page loads a fresh allowance.
    loadMoreRefreshedCount_ = 0;
    if (auto d = delegate()) d->beginPullDownRefreshing();
}

void XHRefreshControl::callBeginLoadMoreRefreshing() {
    // Ignores further taps and offset changes while a page is loading, so one page is not asked
    // for twice.
    if (loadMoreRefreshing_) return;
    loadMoreRefreshing_ = true;
    ++loadMoreRefreshedCount_;
    setRefreshState(XHRefreshStateRefreshing);
    loadMoreView()->startLoading();
    // The delegate comes last: if it finishes at once and calls endLoadMoreRefresing, nothing
    // after it overwrites that reset.
    if (auto d = delegate()) d->beginLoadMoreRefreshing();
}

void XHRefreshControl::loadMoreButtonClciked() { callBeginLoadMoreRefreshing(); }

// ---- scroll view changes ----

void XHRefreshControl::contentOffsetDidChange(ui::Point offset) {
    auto keep = shared_from_this();  // the delegate may let go of the control while told
    double y = offset.y;
    if (isLoadMoreRefreshed() && std::trunc(y) >= 1) {
        // Measures how far the visible bottom, plus the bottom inset, lies past the content. With
        // a height of 500, an inset of 50 and content of 1000, y = 500 gives exactly 50 and does
        // nothing, while y = 501 gives 51 and starts a load.
        float reach = static_cast<float>(std::trunc(y) + scrollView_->bounds().height() + scrollView_->contentInset().bottom);
        double v = static_cast<double>(reach) - scrollView_->contentSize().height;
        if (v > 50 && refreshState_ != XHRefreshStateRefreshing && !loadMoreRefreshing_) startLoadMoreRefreshing();
    }
    // The block above may just have started a page load; the header must then stay out of it.
    if (!isPullDownRefreshed() || loadMoreRefreshing_) return;

    double cy = scrollView_->contentOffset().y;
    if (refreshState_ == XHRefreshStateRefreshing) {
        // The header stays in view while the user scrolls during a refresh.
        ui::EdgeInsets inset = scrollView_->contentInset();
        // The top inset follows the offset between 0 and the full height. With a total of 60, an
        // offset of -30 gives 30, -80 gives 60 and 100 gives 0, so the header scrolls away with
        // the content.
        inset.top = std::min(std::max(0.0, -cy), refreshTotalPixels());
        scrollView_->setContentInset(inset);
        return;
    }
    // The first 20 points of the pull leave the arc alone, and the next 40 fill it. With an
    // adaptor height of 64, an offset of -104 gives h = 40 and an arc offset of 20, which is half.
    double h = std::fabs(cy + getAdaptorHeight());
    if (h >= 20) redrawCircle(h < 60 ? h - 20 : 40);
    // An original inset of 64 puts the threshold at -124; with no inset it is -60.
    double threshold = -(originalTopInset_ + kHeaderHeight);
    // No drag-end event is watched. Release is noticed as an offset change that arrives while
    // armed and no longer dragging. The flag is set before the state because setRefreshState tests
    // it.
    if (!scrollView_->isDragging() && refreshState_ == XHRefreshStateArmed) {
        pullDownRefreshing_ = true;
        setRefreshState(XHRefreshStateRefreshing);
    } else if (y < threshold) {
        // Arming needs a finger down and the tracking state first, so momentum alone cannot arm
        // the header.
        if (scrollView_->isDragging() && refreshState_ == XHRefreshStateTracking) setRefreshState(XHRefreshStateArmed);
    } else if (refreshState_ != XHRefreshStateTracking) {
        // Pulling back inside the threshold before letting go disarms the header, and no refresh
        // follows.
        setRefreshState(XHRefreshStateTracking);
    }
}

void XHRefreshControl::contentSizeDidChange(ui::Size size) {
    if (!isLoadMoreRefreshed()) return;
    // Content that does not overflow the scroll view leaves the footer and the bottom inset where
    // they were.
    if (size.height > scrollView_->frame().height()) {
        ui::Rect f = loadMoreView()->frame();
        loadMoreView_->setFrame(ui::Rect(f.x(), size.height, f.width(), f.height()));
        setScrollViewContentInsetForLoadMore();
    }
}

// ---- operations ----

void XHRefreshControl::startPullDownRefreshing() {
    if (!isPullDownRefreshed()) return;
    pullDownRefreshing_ = true;
    if (auto d = delegate())
        if (auto date = d->lastUpdateTime()) {
            // The marker is two characters long, hence the 2. Without a delegate or a date the
            // time label keeps its text.
            std::string text = kLastUpdateFormat;
            text.replace(text.find("%@"), 2, fnd::DateFormatter("MM-dd HH:mm").string(*date));
            refreshView()->timeLabel()->setText(text);
        }
    // Passing through armed is what makes the next call start the spin and tell the delegate, just
    // as a real pull does.
    setRefreshState(XHRefreshStateArmed);
    setRefreshState(XHRefreshStateRefreshing);
}

void XHRefreshControl::endPullDownRefreshing() {
    if (!isPullDownRefreshed()) return;
    pullDownRefreshing_ = false;
    // Leaves refreshing before the inset is reset; otherwise contentOffsetDidChange would go on
    // computing the top inset from the offset. Idle follows when the delay is over.
    setRefreshState(XHRefreshStateTracking);
    resetScrollViewContentInset();
}

void XHRefreshControl::startLoadMoreRefreshing() {
    if (!isLoadMoreRefreshed()) return;
    // With a limit of 2, the third request only shows the button. A tap skips this check and loads
    // directly, and it still adds to the count.
    if (loadMoreRefreshedCount_ >= autoLoadMoreRefreshedCount()) {
        loadMoreView()->configuraManualState();
        return;
    }
    callBeginLoadMoreRefreshing();
}

void XHRefreshControl::endLoadMoreRefresing() {
    if (!isLoadMoreRefreshed()) return;
    loadMoreRefreshing_ = false;
    setRefreshState(XHRefreshStateIdle);
    loadMoreView()->endLoading();
}

// ---- insets ----

void XHRefreshControl::animateContentInset(ui::EdgeInsets insets, std::function<void(XHRefreshControl&)> completion) {
    // The inset is not a drawn property: it takes its value at once, and the completion
    // follows when the animation's time is up.
    scrollView_->setContentInset(insets);
    // The control may be gone before the delay ends; the completion is then dropped.
    std::weak_ptr<XHRefreshControl> weak = weak_from_this();
    fnd::RunLoop::main().postAfter(kAnimationDuration, [weak, completion = std::move(completion)] {
        if (auto self = weak.lock()) completion(*self);
    });
}

void XHRefreshControl::resetScrollViewContentInset() {
    ui::EdgeInsets inset = scrollView_->contentInset();
    // Only the top is changed, so the bottom inset made for the footer survives.
    inset.top = originalTopInset_;
    animateContentInset(inset, [](XHRefreshControl& self) {
        self.setRefreshState(XHRefreshStateIdle);
        self.redrawCircle(0);
        self.refreshView()->refreshCircleView()->layer().removeAllAnimations();
    });
}

void XHRefreshControl::setScrollViewContentInset(ui::EdgeInsets insets) {
    animateContentInset(insets, [](XHRefreshControl& self) {
        // When the inset was widened for loading, the refresh is usually still running at this
        // point, and its state and spin must be left alone.
        if (self.refreshState_ != XHRefreshStateTracking) return;
        self.setRefreshState(XHRefreshStateIdle);
        self.refreshView()->refreshCircleView()->layer().removeAllAnimations();
    });
}

void XHRefreshControl::setScrollViewContentInsetForLoading() {
    ui::EdgeInsets inset = scrollView_->contentInset();
    inset.top = refreshTotalPixels();
    setScrollViewContentInset(inset);
}

void XHRefreshControl::setScrollViewContentInsetForLoadMore() {
    // During a pull-down refresh the caller still moves the footer, but the insets are left to the
    // refresh.
    if (pullDownRefreshing_) return;
    ui::EdgeInsets inset = scrollView_->contentInset();
    // Room for the footer below the last row. This inset also enters the distance test that starts
    // page loads.
    inset.bottom = kFooterHeight;
    setScrollViewContentInset(inset);
}
