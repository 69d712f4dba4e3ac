/*
 * Declares the page class that serves both the newest and the hottest list; the Order given at
 * construction decides its class name, its view tag and the server call it uses. The owner sets
 * the delegate, and viewDidLoad then builds the table and starts the first load. From there
 * refreshData, addChannelData and refreshSelectedChannelData drive the requests, with paging_
 * naming the page to ask for and channels_ holding the rows the table methods read.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/TQChannel.h"
#include "app/service/TQNetworkAction.h"
#include "app/shell/TQBaseVC.h"
#include "app/viewmodel/TQPageCursor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

// Declared ahead because the delegate below takes the page by reference.
class TQChannelListTableViewController;

// The channel tab root: presents the channel page a list hands it.
class TQChannelListDelegate {
public:
    virtual ~TQChannelListDelegate() = default;
    virtual void presentChildVCFromList(TQChannelListTableViewController& list,
                                        const std::shared_ptr<ui::ViewController>& controller) = 0;
};

// The newest ("最新", page 101: most recently updated first) or the hottest ("最热", page 102:
// most activities first) channels, 20 a page, filtered by the appearance the channel tab root's
// panel chose. It pages like the feed, by TQPageCursor.
class TQChannelListTableViewController : public TQBaseVC,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    enum class Order { Newest, Hottest };
    // The tags must equal the ids the title bar reports for its selected button: the root sends
    // that id as "viewTag", and a page reloads only when it matches its own tag.
    static constexpr int64_t kNewestViewTag = 101;
    static constexpr int64_t kHottestViewTag = 102;
    // Has to stay the same text as the constant of this name in TQChannelViewController, which
    // posts it.
    static constexpr const char* kSelectSpecialNotification = "CHANNEL_SELECT_SPECIAL";

    explicit TQChannelListTableViewController(Order order) : order_(order) {}
    ~TQChannelListTableViewController() override;
    std::string className() const override {
        return order_ == Order::Newest ? "TQChannelNewestTableViewController" : "TQChannelHotestTableViewController";
    }

    Order order() const { return order_; }
    int64_t viewTag() const { return order_ == Order::Newest ? kNewestViewTag : kHottestViewTag; }
    // Held weakly: the tab root owns its pages.
    void setDelegate(std::weak_ptr<TQChannelListDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TQNetworkAction> activityAction();
    void setActivityAction(std::shared_ptr<TQNetworkAction> a) { activityAction_ = std::move(a); }

    const std::vector<std::shared_ptr<TQChannel>>& channels() const { return channels_; }
    int64_t beginIndex() const { return paging_.pageIndex(); }
    int64_t querySpecial() const { return querySpecial_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void refreshData();
    void addChannelData();
    // Expects a numeric "special" and "viewTag" in userInfo; a missing or non-numeric filter
    // leaves the current one, and without a matching tag nothing reloads.
    void refreshSelectedChannelData(const fnd::Notification& notification);
    void showChannelDetailsVC(const std::shared_ptr<TQChannel>& channel);

    long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(channels_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

private:
    void fetch(int64_t index, TQNetworkAction::ChannelListBlock block);

    Order order_;
    std::weak_ptr<TQChannelListDelegate> delegate_;
    std::shared_ptr<TQNetworkAction> activityAction_;
    std::shared_ptr<ui::TableView> tableView_;
    // Replaced by a refresh and extended by the next page; the row count is its size, so each
    // change is followed by a table reload.
    std::vector<std::shared_ptr<TQChannel>> channels_;
    TQPageCursor paging_;
    // Stays 0 until a saved choice or a notification supplies a code.
    int64_t querySpecial_ = 0;
    bool observing_ = false;
};
