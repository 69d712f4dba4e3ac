/*
 * Attaches the two strips to a scroll view and finds them again by key, so the scroll view carries
 * the state and these functions hold none. Attaching adds the strip as a subview, stores it under
 * its key and subscribes it to the scroll view's changes, after which the strip reacts by itself.
 * The remaining calls look the strip up first and do nothing, or return false, when there is none.
 */
#include "platform/kinds/refresh/PullToRefresh.h"

#include "platform/ui/scroll/ScrollView.h"

namespace kinds {

namespace {
// The keys must differ, because one scroll view can carry both strips.
constexpr const char* kPullKey = "kinds.pull-to-refresh";
constexpr const char* kInfiniteKey = "kinds.infinite-scrolling";
}  // namespace

// Gives null for a null scroll view, which spares the callers below a check of their own.
std::shared_ptr<PullToRefreshView> PullToRefresh::pullToRefreshView(const std::shared_ptr<ui::ScrollView>& sv) {
    return sv ? sv->attached<PullToRefreshView>(kPullKey) : nullptr;
}

std::shared_ptr<InfiniteScrollingView> PullToRefresh::infiniteScrollingView(const std::shared_ptr<ui::ScrollView>& sv) {
    return sv ? sv->attached<InfiniteScrollingView>(kInfiniteKey) : nullptr;
}

std::shared_ptr<PullToRefreshView> PullToRefresh::addPullToRefresh(const std::shared_ptr<ui::ScrollView>& sv,
                                                                   std::function<void()> action) {
    if (!sv) return nullptr;
    // The new action is dropped and the caller gets the first strip with its first action.
    // Returning here also prevents a second subscription.
    if (auto existing = pullToRefreshView(sv)) return existing;
    auto view = std::make_shared<PullToRefreshView>(sv, std::move(action));
    // The strip spans y -60 to 0, directly above the content, so it is out of view until the list
    // is pulled down.
    view->setFrame(ui::Rect(0, -PullToRefreshView::kHeight, sv->bounds().width(), PullToRefreshView::kHeight));
    sv->addSubview(view);
    sv->setAttachedObject(kPullKey, view);
    // Lets a list shorter than its view be pulled as well.
    sv->setAlwaysBounceVertical(true);
    // The callback gets the strip as an argument and captures nothing, so it adds no strong
    // reference of its own.
    sv->contentOffsetObservable().observe<PullToRefreshView>(
        view, [](PullToRefreshView& v, const ui::Point&, const ui::Point&) { v.scrollViewDidScroll(); });
    return view;
}

std::shared_ptr<InfiniteScrollingView> PullToRefresh::addInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& sv,
                                                                           std::function<void()> action) {
    if (!sv) return nullptr;
    if (auto existing = infiniteScrollingView(sv)) return existing;
    auto view = std::make_shared<InfiniteScrollingView>(sv, std::move(action));
    sv->addSubview(view);
    sv->setAttachedObject(kInfiniteKey, view);
    // Gives the first frame from the present content size; later sizes come through the observer
    // below.
    view->place();
    sv->contentOffsetObservable().observe<InfiniteScrollingView>(
        view, [](InfiniteScrollingView& v, const ui::Point& now, const ui::Point& before) {
            // The observer passes the new offset first, while this method takes the old one first.
            v.scrollViewDidScroll(before.y, now.y);
        });
    // Without this the strip would stay at the old end and overlap content added later.
    sv->contentSizeObservable().observe<InfiniteScrollingView>(
        view, [](InfiniteScrollingView& v, const ui::Size&, const ui::Size&) { v.place(); });
    return view;
}

// True means the strip exists, not that a refresh began: startAnimating does nothing while one is
// already loading.
bool PullToRefresh::triggerPullToRefresh(const std::shared_ptr<ui::ScrollView>& sv) {
    auto view = pullToRefreshView(sv);
    if (!view) return false;
    view->startAnimating();
    return true;
}

void PullToRefresh::stopPullToRefresh(const std::shared_ptr<ui::ScrollView>& sv) {
    if (auto view = pullToRefreshView(sv)) view->stopAnimating();
}

void PullToRefresh::stopInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& sv) {
    if (auto view = infiniteScrollingView(sv)) view->stopAnimating();
}

void PullToRefresh::setShowsInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& sv, bool shows) {
    if (auto view = infiniteScrollingView(sv)) view->setEnabled(shows);
}

bool PullToRefresh::showsInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& sv) {
    auto view = infiniteScrollingView(sv);
    return view && view->isEnabled();
}

}  // namespace kinds
