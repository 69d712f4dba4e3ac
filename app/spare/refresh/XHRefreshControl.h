#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/spare/refresh/XHLoadMoreView.h"
#include "app/spare/refresh/XHRefreshControlDelegate.h"
#include "app/spare/refresh/XHRefreshView.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/view/Observable.h"

enum XHRefreshState : int64_t {
    XHRefreshStateArmed = 0,       // pulled past the threshold: letting go refreshes
    XHRefreshStateIdle = 1,
    XHRefreshStateRefreshing = 2,  // a refresh or a page load is under way
    XHRefreshStateTracking = 3,    // moving within the threshold, or a refresh is ending
};

enum XHRefreshHeaderPlacement : int64_t {
    XHRefreshHeaderPlacementInside = 0,  // in the scroll view, just above the content
    XHRefreshHeaderPlacementBehind = 1,  // in the superview, below the scroll view
};

// Pull-down refresh and load-more for a scroll view. It watches the scroll view's offset and
// content size, shows the header's state, asks its delegate to reload or load the next page,
// and is told when loading has ended. After a number of automatic page loads the footer waits
// for a tap. Main thread only.
class XHRefreshControl : public std::enable_shared_from_this<XHRefreshControl> {
public:
    static constexpr const char* kArmedText = "释放立即刷新";
    static constexpr const char* kPullText = "下拉刷新";
    static constexpr const char* kLoadingText = "正在加载";
    static constexpr const char* kLastUpdateFormat = "上次刷新：%@";
    static constexpr double kHeaderHeight = 60;
    static constexpr double kFooterHeight = 50;
    static constexpr double kAnimationDuration = 0.3;

    static std::shared_ptr<XHRefreshControl> initWithScrollView(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                                std::weak_ptr<XHRefreshControlDelegate> delegate);
    XHRefreshControl(std::shared_ptr<ui::ScrollView> scrollView, std::weak_ptr<XHRefreshControlDelegate> delegate);
    ~XHRefreshControl();
    XHRefreshControl(const XHRefreshControl&) = delete;
    XHRefreshControl& operator=(const XHRefreshControl&) = delete;

    void startPullDownRefreshing();
    void endPullDownRefreshing();
    void startLoadMoreRefreshing();
    void endLoadMoreRefresing();
    bool isLoading();

    std::shared_ptr<XHRefreshControlDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<XHRefreshView>& refreshView();
    const std::shared_ptr<XHLoadMoreView>& loadMoreView();

    bool isPullDownRefreshed();
    bool isLoadMoreRefreshed();
    double refreshTotalPixels();
    int64_t autoLoadMoreRefreshedCount();
    int64_t refreshViewLayerType();
    double getAdaptorHeight();

    int64_t refreshState() const { return refreshState_; }
    int64_t loadMoreRefreshedCount() const { return loadMoreRefreshedCount_; }
    bool pullDownRefreshing() const { return pullDownRefreshing_; }
    bool loadMoreRefreshing() const { return loadMoreRefreshing_; }
    double originalTopInset() const { return originalTopInset_; }

    // The footer button's action: loads the next page even after the automatic loads.
    void loadMoreButtonClciked();

private:
    void setup();
    void configuraObserverWithScrollView(const std::shared_ptr<ui::ScrollView>& scrollView);
    void removeObserverWithScrollView();
    void setRefreshState(int64_t state);
    void animationRefreshCircleView();
    void callBeginPullDownRefreshing();
    void callBeginLoadMoreRefreshing();
    void resetScrollViewContentInset();
    void setScrollViewContentInset(ui::EdgeInsets insets);
    void animateContentInset(ui::EdgeInsets insets, std::function<void(XHRefreshControl&)> completion);
    void setScrollViewContentInsetForLoading();
    void setScrollViewContentInsetForLoadMore();
    void contentOffsetDidChange(ui::Point offset);
    void contentSizeDidChange(ui::Size size);
    void redrawCircle(double offsetY);

    std::weak_ptr<XHRefreshControlDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<XHRefreshView> refreshView_;
    std::shared_ptr<XHLoadMoreView> loadMoreView_;
    double originalTopInset_ = 0;
    int64_t refreshState_ = XHRefreshStateIdle;
    int64_t loadMoreRefreshedCount_ = 0;
    bool pullDownRefreshing_ = false;
    bool loadMoreRefreshing_ = false;
    ui::ObservationToken offsetToken_, insetToken_, sizeToken_;
};
