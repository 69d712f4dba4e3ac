#pragma once

#include <functional>
#include <memory>

#include "platform/kinds/refresh/InfiniteScrollingView.h"
#include "platform/kinds/refresh/PullToRefreshView.h"

namespace ui {
class ScrollView;
}

namespace kinds {

// Pull-to-refresh and infinite scrolling on a scroll view (a table, usually). Each is
// attached once: attaching again keeps the first one and changes nothing. The owner forms
// hold the screen weakly, so a table never keeps its screen alive.
class PullToRefresh {
public:
    static std::shared_ptr<PullToRefreshView> addPullToRefresh(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                               std::function<void()> action);
    template <class T>
    static std::shared_ptr<PullToRefreshView> addPullToRefresh(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                               const std::shared_ptr<T>& owner, void (T::*method)()) {
        return addPullToRefresh(scrollView, weakCall(owner, method));
    }
    static std::shared_ptr<InfiniteScrollingView> addInfiniteScrolling(
        const std::shared_ptr<ui::ScrollView>& scrollView, std::function<void()> action);
    template <class T>
    static std::shared_ptr<InfiniteScrollingView> addInfiniteScrolling(
        const std::shared_ptr<ui::ScrollView>& scrollView, const std::shared_ptr<T>& owner, void (T::*method)()) {
        return addInfiniteScrolling(scrollView, weakCall(owner, method));
    }

    static std::shared_ptr<PullToRefreshView> pullToRefreshView(const std::shared_ptr<ui::ScrollView>& scrollView);
    static std::shared_ptr<InfiniteScrollingView> infiniteScrollingView(
        const std::shared_ptr<ui::ScrollView>& scrollView);

    // Shows the pull spinner and runs its action; false without pull-to-refresh.
    static bool triggerPullToRefresh(const std::shared_ptr<ui::ScrollView>& scrollView);
    static void stopPullToRefresh(const std::shared_ptr<ui::ScrollView>& scrollView);
    static void stopInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& scrollView);
    static void setShowsInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& scrollView, bool shows);
    static bool showsInfiniteScrolling(const std::shared_ptr<ui::ScrollView>& scrollView);

private:
    template <class T>
    static std::function<void()> weakCall(const std::shared_ptr<T>& owner, void (T::*method)()) {
        std::weak_ptr<T> weak = owner;
        return [weak, method] {
            if (auto strong = weak.lock()) ((*strong).*method)();
        };
    }
};

}  // namespace kinds
