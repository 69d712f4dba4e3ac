/*
 * Ties a table screen to its refresh control. The control calls the begin methods, which set
 * requestCurrentPage before loadDataSource runs; the subclass must then report the end.
 */
#include "app/spare/table/XHPullRefreshTableViewController.h"

#include "app/spare/table/XHFoundationCommon.h"
#include "platform/foundation/Clock.h"

const std::shared_ptr<XHRefreshControl>& XHPullRefreshTableViewController::refreshControl() {
    if (!refreshControl_) {
        auto self = std::dynamic_pointer_cast<XHPullRefreshTableViewController>(shared_from_this());
        // The control gets a weak pointer, since this screen already owns the control.
        refreshControl_ = XHRefreshControl::initWithScrollView(tableView(), std::weak_ptr<XHRefreshControlDelegate>(self));
    }
    return refreshControl_;
}

void XHPullRefreshTableViewController::beginPullDownRefreshing() {
    requestCurrentPage = 0;
    loadDataSource();
}

void XHPullRefreshTableViewController::beginLoadMoreRefreshing() {
    ++requestCurrentPage;
    loadDataSource();
}

std::optional<fnd::Date> XHPullRefreshTableViewController::lastUpdateTime() {
    // Nothing is stored: the time is the moment of asking, when a refresh is started by code.
    return fnd::Date{fnd::Clock::shared().now()};
}

std::optional<bool> XHPullRefreshTableViewController::keepiOS7NewApiCharacter() {
    return navigationController() != nullptr && XHFoundationCommon::systemMajorVersion() >= 7;
}
