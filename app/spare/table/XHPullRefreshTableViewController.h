#pragma once

#include <memory>

#include "app/spare/refresh/XHRefreshControl.h"
#include "app/spare/table/XHBaseTableViewController.h"

// A table screen with pull-down refresh and paging: a refresh loads page 0, each page load the
// next page, both through loadDataSource. Two page loads start by themselves after a refresh;
// then the footer waits for a tap.
class XHPullRefreshTableViewController : public XHBaseTableViewController, public XHRefreshControlDelegate {
public:
    static constexpr const char* kClassName = "XHPullRefreshTableViewController";
    std::string className() const override { return kClassName; }

    // Made over the table at first use: after viewDidLoad, so the header can lie behind it.
    const std::shared_ptr<XHRefreshControl>& refreshControl();

    bool isDataLoading = false;
    int64_t requestCurrentPage = 0;

    void startPullDownRefreshing() { refreshControl()->startPullDownRefreshing(); }
    void endPullDownRefreshing() { refreshControl()->endPullDownRefreshing(); }
    void endLoadMoreRefreshing() { refreshControl()->endLoadMoreRefresing(); }

    // ---- the refresh control's questions ----
    bool isLoading() override { return isDataLoading; }
    void beginPullDownRefreshing() override;
    void beginLoadMoreRefreshing() override;
    std::optional<fnd::Date> lastUpdateTime() override;
    std::optional<bool> keepiOS7NewApiCharacter() override;
    std::optional<int64_t> autoLoadMoreRefreshedCountConverManual() override { return 2; }
    std::optional<int64_t> refreshViewLayerType() override { return XHRefreshHeaderPlacementBehind; }

private:
    std::shared_ptr<XHRefreshControl> refreshControl_;
};
